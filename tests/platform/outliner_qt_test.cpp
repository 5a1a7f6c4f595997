// The outliner dock on Qt's offscreen platform: the filter over the model, the greyed groups, the
// selection and double-clicks posted as window messages, and what survives a new tree.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QLineEdit>
#include <QTreeView>

#include "platform/qt/mainwindow.h"
#include "platform/qt/outliner.h"

namespace {

std::vector<OutlinerGroup> Tree() {
  return {
      {"CInstance",
       false,
       {{3, "Tower", "CInstance", "demo_tower"},
        {12, "Rock", "CInstance", "demo_rock1"},
        {120, "Monument", "CInstance", "demo_monument"}}},
      {"CAnimal", false, {{7, "Deer", "CAnimal", "deer"}}},
      {"Terrain Layer 2", true, {{21, "Field", "CTerrainObj", "demo_field"}}},
  };
}

class OutlinerQtTest : public ::testing::Test {
 protected:
  static QApplication* application;
  MainWindowState state;
  std::unique_ptr<QtOutliner> outliner;

  static void SetUpTestSuite() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "outliner_qt_test";
    static char* argv[] = {name, nullptr};
    application = new QApplication(argc, argv);
  }
  static void TearDownTestSuite() {
    delete application;
    application = nullptr;
  }
  void SetUp() override {
    state.mainWindow = new MainWindow(state);
    outliner = std::make_unique<QtOutliner>(state);
    outliner->Show(true);
    outliner->SetTree(Tree());
    state.mainWindow->show();
    QApplication::processEvents();
    state.messages.clear();  // the window's own
  }
  void TearDown() override {
    outliner.reset();
    delete state.mainWindow;
  }

  // The rows the tree shows: group names, and "  name" for the objects under them.
  std::vector<std::string> Shown() const {
    std::vector<std::string> lines;
    const QAbstractItemModel& proxy = *outliner->Tree()->model();
    for (int g = 0; g < proxy.rowCount(QModelIndex()); ++g) {
      const QModelIndex group = proxy.index(g, 0, QModelIndex());
      lines.push_back(group.data().toString().toStdString());
      for (int r = 0; r < proxy.rowCount(group); ++r)
        lines.push_back("  " + proxy.index(r, 0, group).data().toString().toStdString());
    }
    return lines;
  }
  QModelIndex ShownRow(int32_t id) const {
    return outliner->Proxy().mapFromSource(outliner->Model().IndexOf(id));
  }
  // The outliner's messages since the last call.
  std::vector<WindowMessage> TakeMessages() {
    std::vector<WindowMessage> taken;
    for (const WindowMessage& message : state.messages)
      if (message.message == kWmOutlinerSelect || message.message == kWmOutlinerActivate)
        taken.push_back(message);
    state.messages.clear();
    return taken;
  }
};
QApplication* OutlinerQtTest::application = nullptr;

TEST_F(OutlinerQtTest, TheFilterKeepsObjectsWhoseNameClassOrIdHoldsTheText) {
  using Lines = std::vector<std::string>;
  const struct {
    const char* text;
    Lines shown;
  } cases[] = {
      {"",
       {"CInstance", "  Tower", "  Rock", "  Monument", "CAnimal", "  Deer", "Terrain Layer 2",
        "  Field"}},
      {"rOCk", {"CInstance", "  Rock"}},               // name, any case
      {"animal", {"CAnimal", "  Deer"}},               // class
      {"terrainobj", {"Terrain Layer 2", "  Field"}},  // the class, not the group's name
      {"12", {"CInstance", "  Rock", "  Monument"}},   // id
      {" tower ", {"CInstance", "  Tower"}},           // spaces around do not count
      {"layer", {}},                                   // group names do not match
      {"nothing", {}},
  };
  for (const auto& c : cases) {
    outliner->FilterBox()->setText(c.text);
    EXPECT_EQ(Shown(), c.shown) << c.text;
  }
}

TEST_F(OutlinerQtTest, HiddenGroupsAreGreyedAndTheirRowsCannotBeSelected) {
  const QModelIndex field = ShownRow(21), tower = ShownRow(3);
  EXPECT_FALSE(field.flags() & Qt::ItemIsSelectable);
  EXPECT_TRUE(tower.flags() & Qt::ItemIsSelectable);
  EXPECT_TRUE(field.data(Qt::ForegroundRole).isValid());
  EXPECT_FALSE(tower.data(Qt::ForegroundRole).isValid());
  EXPECT_EQ(tower.siblingAtColumn(1).data().toString(), "3");
  EXPECT_EQ(tower.siblingAtColumn(2).data().toString(), "demo_tower");

  // Only the hidden flags change: the selection stays and the tree is not rebuilt.
  outliner->Select(3);
  std::vector<OutlinerGroup> tree = Tree();
  tree[2].hidden = false;
  tree[1].hidden = true;
  outliner->SetTree(tree);
  EXPECT_TRUE(ShownRow(21).flags() & Qt::ItemIsSelectable);
  EXPECT_FALSE(ShownRow(7).flags() & Qt::ItemIsSelectable);
  EXPECT_TRUE(outliner->Tree()->selectionModel()->isSelected(ShownRow(3)));
  EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(OutlinerQtTest, TheUsersSelectionAndDoubleClicksArePostedTheProgramsAreNot) {
  outliner->Select(12);
  EXPECT_TRUE(outliner->Tree()->selectionModel()->isSelected(ShownRow(12)));
  EXPECT_TRUE(TakeMessages().empty());

  outliner->Tree()->selectionModel()->select(
      ShownRow(120), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  emit outliner->Tree()->doubleClicked(ShownRow(120));
  emit outliner->Tree()->doubleClicked(ShownRow(21));  // hidden: nothing
  const std::vector<WindowMessage> messages = TakeMessages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].message, kWmOutlinerSelect);
  EXPECT_EQ(messages[0].lParam, 120);
  EXPECT_EQ(messages[1].message, kWmOutlinerActivate);
  EXPECT_EQ(messages[1].lParam, 120);

  // A filter that hides the selected row leaves it selected for when it shows again.
  outliner->Select(3);
  outliner->FilterBox()->setText("rock");
  EXPECT_FALSE(ShownRow(3).isValid());
  outliner->FilterBox()->setText("");
  EXPECT_TRUE(outliner->Tree()->selectionModel()->isSelected(ShownRow(3)));
  EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(OutlinerQtTest, ANewTreeKeepsTheCollapsedGroupsAndTheSelection) {
  outliner->Tree()->collapse(outliner->Proxy().index(1, 0, QModelIndex()));  // CAnimal
  outliner->Select(3);
  std::vector<OutlinerGroup> tree = Tree();
  tree[0].rows.push_back({130, "Copy", "CInstance", "demo_tower"});
  outliner->SetTree(tree);
  EXPECT_TRUE(outliner->Tree()->isExpanded(outliner->Proxy().index(0, 0, QModelIndex())));
  EXPECT_FALSE(outliner->Tree()->isExpanded(outliner->Proxy().index(1, 0, QModelIndex())));
  EXPECT_TRUE(outliner->Tree()->selectionModel()->isSelected(ShownRow(3)));
  // A filter opens every group that has a match.
  outliner->FilterBox()->setText("e");
  EXPECT_TRUE(outliner->Tree()->isExpanded(ShownRow(7).parent()));
  EXPECT_TRUE(TakeMessages().empty());

  // The dock closed by the user is no longer shown.
  EXPECT_TRUE(outliner->IsShown());
  outliner->Tree()->window()->findChild<QDockWidget*>()->close();
  EXPECT_FALSE(outliner->IsShown());
}

}  // namespace
