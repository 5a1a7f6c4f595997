// The outliner dock: the level's objects in a tree of groups (OutlinerModel), filtered by the
// text of its filter box (OutlinerFilter), in a QTreeView on a QDockWidget at the main window's
// left. Private to the Qt platform (and its benchmark).
#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QString>

#include <vector>

#include "platform/platform.h"

class MainWindowState;
class QDockWidget;
class QLineEdit;
class QTimer;
class QTreeView;

// Groups at the top level, their objects below; columns name, id, model. Qt::UserRole is the
// object's id (0 for a group).
class OutlinerModel : public QAbstractItemModel {
 public:
  class Row {
   public:
    int32_t id = 0;
    QString name, className, model, idText;
  };
  class Group {
   public:
    QString name;
    bool hidden = false;
    std::vector<Row> rows;
  };

  void SetTree(const std::vector<OutlinerGroup>& groups);
  const std::vector<Group>& Groups() const { return groups_; }
  // The index of the object's row, column 0; invalid when no row has the id.
  QModelIndex IndexOf(int32_t id) const;
  // The row behind an object's index; null for a group's.
  const Row* RowAt(const QModelIndex& index) const;

  QModelIndex index(int row, int column, const QModelIndex& parent) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent) const override;
  int columnCount(const QModelIndex& parent) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  // The same groups with the same rows: only the hidden flags may differ.
  bool SameShape(const std::vector<OutlinerGroup>& groups) const;

  std::vector<Group> groups_;
  QHash<int32_t, std::pair<int, int>> places_;  // id -> (group, row)
};

// Keeps the objects whose name, class or id holds the filter text (any case), and the groups
// that have such objects.
class OutlinerFilter : public QSortFilterProxyModel {
 public:
  OutlinerFilter();
  void SetText(const QString& text);

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

 private:
  QString text_;
};

class QtOutliner : public OutlinerView {
 public:
  // The dock is made at the first Show, in the main window of window.
  explicit QtOutliner(MainWindowState& window) : window_(window) {}
  ~QtOutliner() override;

  void Show(bool shown) override;
  bool IsShown() const override;
  void SetTree(const std::vector<OutlinerGroup>& groups) override;
  void Select(int32_t id) override;

  // Null until the first Show.
  QLineEdit* FilterBox() const { return filter_; }
  QTreeView* Tree() const { return tree_; }
  const OutlinerModel& Model() const { return model_; }
  const OutlinerFilter& Proxy() const { return proxy_; }
  // Writes the test hook's state now, as the handled-input hook grows (it is written every 200 ms
  // too, for tests that wait for a line).
  void MirrorNow() {
    if (mirror_) MirrorState();
  }

 private:
  void Build();
  void FilterChanged(const QString& text);
  // The groups expanded, except those the user collapsed.
  void ExpandGroups();
  void ShowSelection();
  void UserSelected();
  // VELDVIEW_OUTLINER_TEXT (testhooks.h): a line each for the dock, the middle of the 3-D view,
  // the filter box, and the groups and rows shown, with the screen points to click them at.
  void MirrorState();

  MainWindowState& window_;
  OutlinerModel model_;
  OutlinerFilter proxy_;
  QPointer<QDockWidget> dock_;
  QLineEdit* filter_ = nullptr;
  QTreeView* tree_ = nullptr;
  QTimer* mirror_ = nullptr;
  QSet<QString> collapsed_;  // groups the user collapsed, by name
  int32_t selected_ = 0;
  bool selecting_ = false;  // the selection is being set by the program
};
