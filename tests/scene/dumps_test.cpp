/*
 * Checks the text that an object's two dumps write to the info window: its value table members and
 * its geometry. A recording host stands in for real windows and keeps their text, which Text reads
 * back. The tests fill the model, or load a value table and set propertiesIndex, before they call
 * the dump.
 */
#include "scene/level_fixture.h"
#include "ui/ui.h"

class DumpTest : public LevelTest {
 protected:
  RecordingTextWindowHost host;
  ObjectModel model;
  SceneObject object;

  // The host must be set before the window is shown, because the window is created through it.
  void SetUp() override {
    LevelTest::SetUp();
    SetTextWindowHost(&host);
    ShowInfoWindow();
    object.model = &model;
  }
  void TearDown() override {
    // The window is closed while its host is still set, and the host is withdrawn before the base
    // class cleans up.
    TextWindowClosed(gInfoWnd);
    SetTextWindowHost(nullptr);
    LevelTest::TearDown();
  }

  // Reads the window that was opened last.
  std::string Text() const { return host.windows.back()->text; }

  void AddVertex(float x, float y, float z) {
    ObjectVertex v;
    v.x = x;
    v.y = y;
    v.z = z;
    model.vertices.push_back(v);
  }
  void AddTriangle(int32_t a, int32_t b, int32_t c, int32_t material = 0) {
    ObjectTriangle t;
    t.corners[0] = a;
    t.corners[1] = b;
    t.corners[2] = c;
    t.material = material;
    model.triangles.push_back(t);
  }
  void LoadValues(const ValueTableWriter& writer) {
    Bytes bytes = writer.Build();
    ASSERT_TRUE(gValueTable.LoadBlock(bytes.data(), bytes.size()));
  }
};

TEST_F(DumpTest, ObjectWithoutPropertiesSaysSo) {
  object.DumpValues();
  EXPECT_EQ(Text(), WithCarriageReturns("\n\nNo valuetable entry. "));
}

TEST_F(DumpTest, MembersFromLastToFirstWithTheirValues) {
  ValueTableWriter writer;
  // Twelve fillers give the first real entry index 12; the later ones leave gaps, so the printed
  // numbers must be table indices and not positions in the list.
  for (int i = 0; i < 12; ++i) writer.Empty("filler");
  int32_t f = writer.Float("Diffuse", 1.5f);  // 12
  writer.Empty("filler");
  writer.Empty("filler");
  int32_t s = writer.String("Class", "CInstance");  // 15
  int32_t b = writer.Bool("Visible", false);        // 16
  int32_t i = writer.Int("Height", -3);             // 17
  int32_t l = writer.List("Group", {4, 5});         // 18
  // An entry of an unknown kind is not dropped: its name is printed with an empty value.
  int32_t e = writer.Raw(300, writer.Key("Odd"), Bytes());
  writer.Empty("filler");
  int32_t last = writer.Empty("Tag");  // 21
  // 999 lies beyond the table's end and must be left out of the dump without disturbing the other
  // members.
  object.propertiesIndex = writer.List("Properties", {f, s, b, i, l, e, last, 999});
  ASSERT_EQ(f, 12);
  ASSERT_EQ(s, 15);
  LoadValues(writer);
  object.DumpValues();
  EXPECT_EQ(Text(), WithCarriageReturns("\n\nValueTable: "
                                        "\n  21 Tag = "
                                        "\n  19 Odd = "
                                        "\n  18 Group = 4 5 "
                                        "\n  17 Height = -3"
                                        "\n  16 Visible = false"
                                        "\n  15 Class = CInstance"
                                        "\n  12 Diffuse = 1.500000f"));
}

TEST_F(DumpTest, GeometryDumpCountsUsesAndPercentages) {
  model.kind = 2;
  model.extents[0] = 1.5f;
  model.extents[2] = -0.25f;
  uint32_t params[5] = {50, 50, 50, 100, 0};
  std::copy(params, params + 5, model.materialParams);
  AddVertex(0, 0, 0);
  AddVertex(1, 0, 0);
  AddVertex(1, 1, 0.5f);
  AddVertex(0, 1, 0);
  // Both triangles use corners 0 and 2. All 4 vertices are used, which gives 100%, and 2 of the 4
  // are used more than once, which gives 50%.
  AddTriangle(0, 1, 2, 0);
  AddTriangle(0, 2, 3, 1);
  model.materials.resize(2);
  model.materials[0].textured = 1;
  model.materials[0].texture.recordIndex = 7;
  model.materials[0].name = "tex\\stone";
  object.DumpGeometry();
  std::string expected =
      "\nSource geometry type: 2"
      "\n4 Vertices, 2 Faces, 2 Materials"
      "\nPivot Offset: 1.50 0.00 -0.25"
      "\n\nMaterials:\nLighting 50 50 50 100 0"
      "\n  0: pid texture 7 'tex\\stone'"
      "\n  1: no texture"
      "\n\nFaces:"
      "\n  0:   0   1   2, tex 0"
      "\n  1:   0   2   3, tex 1"
      "\n\nVerts:"
      "\n  0: 0.00 0.00 0.00, used 2"
      "\n  1: 1.00 0.00 0.00, used 1"
      "\n  2: 1.00 1.00 0.50, used 2"
      "\n  3: 0.00 1.00 0.00, used 1"
      "\nVerts used:   100%"
      "\nVerts reused: 50%";
  EXPECT_EQ(Text(), WithCarriageReturns(expected));
  EXPECT_EQ(host.windows.back()->caret, 1u);  // scrolled to the top
}

TEST_F(DumpTest, PercentagesRoundDownAndAreZeroWithoutVertices) {
  AddVertex(0, 0, 0);
  AddVertex(1, 0, 0);
  AddVertex(2, 0, 0);
  // Vertex 1 counts twice and vertex 2 not at all: 2 of 3 used is 66%, and 1 of 3 reused is 33%,
  // both rounded down.
  AddTriangle(0, 1, 1);
  model.materials.resize(1);
  object.DumpGeometry();
  EXPECT_NE(Text().find("\r\nVerts used:   66%\r\nVerts reused: 33%"), std::string::npos);

  ShowInfoWindow();
  // With no vertices there is nothing to divide by, and both percentages must come out as 0.
  ObjectModel empty;
  empty.materials.resize(1);
  object.model = &empty;
  object.DumpGeometry();
  EXPECT_NE(Text().find("\r\nVerts used:   0%\r\nVerts reused: 0%"), std::string::npos);
}
