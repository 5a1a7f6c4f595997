// The outliner dock: its model of groups and objects, the filter of its filter box, the tree
// view, and the selection and double-clicks sent to the program as window messages.
#include "platform/qt/outliner.h"

#include <QApplication>
#include <QDockWidget>
#include <QHeaderView>
#include <QLineEdit>
#include <QPalette>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include "platform/qt/mainwindow.h"
#include "platform/qt/testhooks.h"

namespace {

// Holds groups and their objects in a two-level model, shows them through a filtering proxy and
// posts a message when the user picks one. The view's indexes belong to the proxy, so they go
// through mapToSource before the model reads them. The tree data and the selected id are kept even
// while there is no dock; Show builds the widgets around them. While selecting_ is set, the tree's
// signals come from the code's own changes and are ignored. With a dock present, new data and a
// new filter text both end in ExpandGroups, then ShowSelection.
enum Column { kNameColumn, kIdColumn, kModelColumn, kColumnCount };

// The dock's width when it shows.
constexpr int kDockWidth = 300;

// A group's index has internal id 0; an object's the number of its group plus one.
quintptr GroupTag(int group) {
  // The added one keeps the objects of group 0 apart from the groups: an object in group 2 carries
  // 3, and RowAt and parent() take the one off again.
  return static_cast<quintptr>(group) + 1;
}

}  // namespace

// ---- Model --------------------------------------------------------------------------------------

bool OutlinerModel::SameShape(const std::vector<OutlinerGroup>& groups) const {
  // Equal sizes here and for the rows below keep g and r in range for the held data. Order counts
  // too: the same rows in another order are another shape.
  if (groups.size() != groups_.size()) return false;
  for (size_t g = 0; g < groups.size(); ++g) {
    const OutlinerGroup& given = groups[g];
    const Group& held = groups_[g];
    if (given.rows.size() != held.rows.size() || QString::fromStdString(given.name) != held.name)
      return false;
    for (size_t r = 0; r < given.rows.size(); ++r) {
      const OutlinerRow& row = given.rows[r];
      const Row& mine = held.rows[r];
      if (row.id != mine.id || QString::fromStdString(row.name) != mine.name ||
          QString::fromStdString(row.model) != mine.model ||
          QString::fromStdString(row.className) != mine.className)
        return false;
    }
  }
  return true;
}

void OutlinerModel::SetTree(const std::vector<OutlinerGroup>& groups) {
  if (SameShape(groups)) {
    // Only what is hidden changed: the rows stay, with their selection and expansion.
    for (size_t g = 0; g < groups.size(); ++g) {
      // A group whose flag did not change sends no signal, so the view repaints only what differs.
      if (groups_[g].hidden == groups[g].hidden) continue;
      groups_[g].hidden = groups[g].hidden;
      const QModelIndex group = index(static_cast<int>(g), 0, QModelIndex());
      emit dataChanged(group, group.siblingAtColumn(kModelColumn));
      const int rows = static_cast<int>(groups_[g].rows.size());
      // The objects take their colour, tool tip and flags from the group's hidden flag, so they
      // need a signal of their own; one dataChanged covers rows of a single parent only. An empty
      // group has no last row to name.
      if (rows > 0) emit dataChanged(index(0, 0, group), index(rows - 1, kModelColumn, group));
    }
    return;
  }
  // Views and the proxy drop their indexes on a reset, so groups_ and places_ must both be
  // replaced between the begin and end calls.
  beginResetModel();
  groups_.clear();
  groups_.reserve(groups.size());
  places_.clear();
  for (const OutlinerGroup& given : groups) {
    Group group;
    group.name = QString::fromStdString(given.name);
    group.hidden = given.hidden;
    group.rows.reserve(given.rows.size());
    for (const OutlinerRow& row : given.rows) {
      // The sizes before the push_back are the places the row and its group are about to take: the
      // first row of the third group is stored as (2, 0). If an id comes twice, the later row
      // replaces the earlier one here.
      places_.insert(row.id,
                     {static_cast<int>(groups_.size()), static_cast<int>(group.rows.size())});
      group.rows.push_back(Row{row.id, QString::fromStdString(row.name),
                               QString::fromStdString(row.className),
                               QString::fromStdString(row.model), QString::number(row.id)});
    }
    groups_.push_back(std::move(group));
  }
  endResetModel();
}

QModelIndex OutlinerModel::IndexOf(int32_t id) const {
  auto found = places_.find(id);
  if (found == places_.end()) return QModelIndex();
  return createIndex(found->second, 0, GroupTag(found->first));
}

const OutlinerModel::Row* OutlinerModel::RowAt(const QModelIndex& index) const {
  // An internal id of 0 is a group and has no Row. Past this test the index must be one this model
  // made for its present tree, as the group and row are not range-checked.
  if (!index.isValid() || index.internalId() == 0) return nullptr;
  const Group& group = groups_[index.internalId() - 1];
  return &group.rows[static_cast<size_t>(index.row())];
}

QModelIndex OutlinerModel::index(int row, int column, const QModelIndex& parent) const {
  if (row < 0 || column < 0 || column >= kColumnCount) return QModelIndex();
  if (!parent.isValid())
    return row < static_cast<int>(groups_.size()) ? createIndex(row, column, quintptr(0))
                                                  : QModelIndex();
  // Only a group can be a parent; an object's index, with its nonzero internal id, has no
  // children.
  if (parent.internalId() != 0 || parent.row() >= static_cast<int>(groups_.size()))
    return QModelIndex();
  if (row >= static_cast<int>(groups_[parent.row()].rows.size())) return QModelIndex();
  return createIndex(row, column, GroupTag(parent.row()));
}

QModelIndex OutlinerModel::parent(const QModelIndex& child) const {
  if (!child.isValid() || child.internalId() == 0) return QModelIndex();
  // Turns the tag back into the group's row: internal id 3 gives row 2. Parents are in column 0,
  // the only column rowCount gives children to.
  return createIndex(static_cast<int>(child.internalId() - 1), 0, quintptr(0));
}

int OutlinerModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return static_cast<int>(groups_.size());
  if (parent.internalId() != 0 || parent.column() != 0) return 0;
  return static_cast<int>(groups_[parent.row()].rows.size());
}

int OutlinerModel::columnCount(const QModelIndex&) const {
  return kColumnCount;
}

QVariant OutlinerModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return QVariant();
  const Row* row = RowAt(index);
  // An object finds its group by its internal id, a group by its own row.
  const Group& group = groups_[row ? index.internalId() - 1 : static_cast<size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
      if (!row) return index.column() == kNameColumn ? QVariant(group.name) : QVariant();
      if (index.column() == kNameColumn) return row->name;
      return index.column() == kIdColumn ? row->idText : row->model;
    case Qt::ForegroundRole:
      if (group.hidden) return QApplication::palette().brush(QPalette::Disabled, QPalette::Text);
      return QVariant();
    case Qt::ToolTipRole:
      if (group.hidden) return QString("Hidden (View menu)");
      return row ? QVariant(row->className) : QVariant();
    case Qt::UserRole:
      return row ? row->id : 0;
    default:
      return QVariant();
  }
}

Qt::ItemFlags OutlinerModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  const Row* row = RowAt(index);
  // Groups can be opened and closed but not selected, so a click on one never becomes a selection
  // message.
  if (!row) return Qt::ItemIsEnabled;
  const bool hidden = groups_[index.internalId() - 1].hidden;
  return hidden ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QVariant OutlinerModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QVariant();
  static const char* const kTitles[kColumnCount] = {"Name", "Id", "Model"};
  return section >= 0 && section < kColumnCount ? QString(kTitles[section]) : QVariant();
}

// ---- Filter -------------------------------------------------------------------------------------

OutlinerFilter::OutlinerFilter() {
  // filterAcceptsRow refuses every group while there is a filter text; this setting brings back
  // those with an accepted object.
  setRecursiveFilteringEnabled(true);
}

void OutlinerFilter::SetText(const QString& text) {
  const QString trimmed = text.trimmed();
  // Blanks typed around the text do not change the filter, so the rows are not tested again.
  if (trimmed == text_) return;
  text_ = trimmed;
  invalidateFilter();
}

bool OutlinerFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
  // With no filter text even a group without objects shows; with one it disappears.
  if (text_.isEmpty()) return true;
  // A group stays while one of its objects does.
  if (!sourceParent.isValid()) return false;
  // The cast holds only while the source is an OutlinerModel, as Build sets it.
  const auto& model = static_cast<const OutlinerModel&>(*sourceModel());
  const OutlinerModel::Row* row = model.RowAt(model.index(sourceRow, 0, sourceParent));
  if (!row) return false;
  // The id matches as text, anywhere in it: "12" keeps 12, 120 and 312.
  return row->name.contains(text_, Qt::CaseInsensitive) ||
         row->className.contains(text_, Qt::CaseInsensitive) || row->idText.contains(text_);
}

// ---- Dock ---------------------------------------------------------------------------------------

QtOutliner::~QtOutliner() {
  // Deleted here, before the members go, because the tree still uses proxy_ and model_. If the
  // main window deleted the dock first, the QPointer is null and this does nothing.
  delete dock_;
}

void QtOutliner::Build() {
  dock_ = new QDockWidget("Outliner", window_.mainWindow);
  dock_->setObjectName("Outliner");
  dock_->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
  auto* content = new QWidget(dock_);
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(4, 4, 4, 4);
  filter_ = new QLineEdit(content);
  filter_->setPlaceholderText("Filter by name, class or id");
  filter_->setClearButtonEnabled(true);
  layout->addWidget(filter_);
  tree_ = new QTreeView(content);
  proxy_.setSourceModel(&model_);
  tree_->setModel(&proxy_);
  tree_->setUniformRowHeights(true);
  tree_->setSelectionMode(QAbstractItemView::SingleSelection);
  tree_->setSelectionBehavior(QAbstractItemView::SelectRows);
  tree_->setAllColumnsShowFocus(true);
  // A double-click is kept for activating an object.
  tree_->setExpandsOnDoubleClick(false);
  tree_->header()->setStretchLastSection(true);
  tree_->setColumnWidth(kNameColumn, 120);
  tree_->setColumnWidth(kIdColumn, 44);
  layout->addWidget(tree_);
  content->setMinimumWidth(300);
  dock_->setWidget(content);
  window_.docks.Add(window_.mainWindow, dock_, Qt::LeftDockWidgetArea, kDockWidth);

  QObject::connect(filter_, &QLineEdit::textChanged, dock_,
                   [this](const QString& text) { FilterChanged(text); });
  // The selection model is made by setModel above, so this connection must come after it. dock_ as
  // the context ends the connection when the dock goes.
  QObject::connect(tree_->selectionModel(), &QItemSelectionModel::selectionChanged, dock_,
                   [this] { UserSelected(); });
  QObject::connect(tree_, &QTreeView::doubleClicked, dock_, [this](const QModelIndex& index) {
    const OutlinerModel::Row* row = model_.RowAt(proxy_.mapToSource(index));
    // The null test comes first: a group has internal id 0, and taking one off would give an index
    // far out of range.
    if (row && !model_.Groups()[proxy_.mapToSource(index).internalId() - 1].hidden)
      window_.Post(kWmOutlinerActivate, 0, row->id);
  });
  QObject::connect(tree_, &QTreeView::collapsed, dock_, [this](const QModelIndex& index) {
    // Only the user's own collapse of a group is remembered, and not while filtering, when the
    // groups are all opened anyway. The key is the name, so it outlives a model reset, and groups
    // of the same name share it.
    if (!selecting_ && !index.parent().isValid() && filter_->text().trimmed().isEmpty())
      collapsed_.insert(index.data().toString());
  });
  QObject::connect(tree_, &QTreeView::expanded, dock_, [this](const QModelIndex& index) {
    if (!selecting_ && !index.parent().isValid()) collapsed_.remove(index.data().toString());
  });
  if (OutlinerStateMirrored()) {
    mirror_ = new QTimer(dock_);
    QObject::connect(mirror_, &QTimer::timeout, dock_, [this] { MirrorState(); });
    mirror_->start(200);
  }
  ExpandGroups();
}

void QtOutliner::Show(bool shown) {
  if (!dock_) {
    // Hiding a dock that was never shown builds nothing.
    if (!shown) return;
    Build();
  }
  dock_->setVisible(shown);
  // Select only records the id while there is no dock, so a dock just built gets its selection
  // here.
  if (shown) ShowSelection();
}

bool QtOutliner::IsShown() const {
  // Tests the dock's own hidden state, so it still counts as shown while the main window itself is
  // not visible.
  return dock_ && !dock_->isHidden();
}

void QtOutliner::SetTree(const std::vector<OutlinerGroup>& groups) {
  selecting_ = true;
  model_.SetTree(groups);
  selecting_ = false;
  if (!dock_) return;
  // A reset closes the groups and loses the selection; both are put back from collapsed_ and
  // selected_.
  ExpandGroups();
  ShowSelection();
}

void QtOutliner::Select(int32_t id) {
  selected_ = id;
  if (dock_) ShowSelection();
}

void QtOutliner::FilterChanged(const QString& text) {
  selecting_ = true;
  proxy_.SetText(text);
  selecting_ = false;
  // The guard is already off here, since the two calls set and clear it themselves. It is a plain
  // flag, not a counter: calling them inside a guarded stretch would end the guard early.
  ExpandGroups();
  ShowSelection();
}

void QtOutliner::ExpandGroups() {
  if (!dock_) return;
  const bool filtered = !filter_->text().trimmed().isEmpty();
  selecting_ = true;
  for (int i = 0; i < proxy_.rowCount(QModelIndex()); ++i) {
    const QModelIndex group = proxy_.index(i, 0, QModelIndex());
    // While filtering every match shows.
    tree_->setExpanded(group, filtered || !collapsed_.contains(group.data().toString()));
  }
  selecting_ = false;
}

void QtOutliner::ShowSelection() {
  if (!dock_) return;
  selecting_ = true;
  // Invalid both for an id no row has and for a row the filter leaves out. selected_ stays as it
  // is, so the row is selected again once the filter lets it through.
  const QModelIndex row = proxy_.mapFromSource(model_.IndexOf(selected_));
  if (row.isValid()) {
    tree_->selectionModel()->setCurrentIndex(
        row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    tree_->scrollTo(row);
  } else {
    tree_->selectionModel()->clearSelection();
  }
  selecting_ = false;
}

void QtOutliner::UserSelected() {
  if (selecting_) return;
  const QModelIndexList rows = tree_->selectionModel()->selectedRows();
  // A selection that was only cleared posts nothing and leaves selected_ alone.
  if (rows.isEmpty()) return;
  const OutlinerModel::Row* row = model_.RowAt(proxy_.mapToSource(rows.front()));
  if (!row || row->id == selected_) return;
  // Recorded before posting, so the same row is not posted again.
  selected_ = row->id;
  window_.Post(kWmOutlinerSelect, 0, row->id);
}

void QtOutliner::MirrorState() {
  // Each line: what it is, its texts, its marks, and where its middle is on the screen while it
  // can be clicked.
  auto at = [](QWidget* widget, const QRect& rect) {
    // Gives no point for a row scrolled out of view or under a closed group, whose visual
    // rectangle is empty.
    if (rect.isEmpty() || !widget->rect().intersects(rect)) return QString();
    const QPoint middle = widget->mapToGlobal(rect.center());
    return QString(" @%1,%2").arg(middle.x()).arg(middle.y());
  };
  QString text = QString("outliner %1\n").arg(IsShown() ? "shown" : "hidden");
  if (GLSurface* view = window_.surface) {
    const QPoint middle = view->mapToGlobal(QPoint(view->width() / 2, view->height() / 2));
    text += QString("view-middle @%1,%2\n").arg(middle.x()).arg(middle.y());
  }
  // Filling both places in one arg call keeps a "%2" typed in the filter box as it is; a second
  // call would replace it.
  text += QString("filter \"%1\"%2\n").arg(filter_->text(), at(filter_, filter_->rect()));
  for (int g = 0; g < proxy_.rowCount(QModelIndex()); ++g) {
    const QModelIndex group = proxy_.index(g, 0, QModelIndex());
    // g counts the groups the filter left, not the model's: if only the third remains, g is 0 and
    // the source row is 2.
    const bool hidden = model_.Groups()[proxy_.mapToSource(group).row()].hidden;
    text += QString("group %1%2%3\n")
                .arg(group.data().toString(), hidden ? " greyed" : "",
                     at(tree_->viewport(), tree_->visualRect(group)));
    for (int r = 0; r < proxy_.rowCount(group); ++r) {
      const QModelIndex index = proxy_.index(r, 0, group);
      const OutlinerModel::Row* row = model_.RowAt(proxy_.mapToSource(index));
      const bool selected = tree_->selectionModel()->isSelected(index);
      // The "-" stands for an empty model name, so that a row's fields keep their number.
      text += QString("  row %1 %2 %3%4%5%6\n")
                  .arg(row->name, row->idText, row->model.isEmpty() ? "-" : row->model,
                       selected ? " selected" : "", hidden ? " greyed" : "",
                       at(tree_->viewport(), tree_->visualRect(index)));
    }
  }
  MirrorOutlinerState(text);
}
