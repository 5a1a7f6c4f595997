// The scene per frame: fog ranges, the selection outline, the terrain's place and the counters.
#include "render_fixture.h"

namespace {

// The order of fog, sky and object commands cannot be read from the GL's final state, so these
// tests record the calls made during DrawScene and compare their counts, values and positions.
class DrawSceneTest : public RenderTest {
 protected:
  // A selectable object of three triangles in front of the camera, and a sky.
  SceneObject& Scene() {
    int sky = AddTexture(16, 5);
    InstallTextures();
    gSkyTexture = std::make_unique<TextureEntry>();
    gSkyTexture->recordIndex = sky;
    // A material of record -1 has no texture, so the object's triangles need none of the installed
    // ones.
    ObjectModel& model = AddModel({-1});
    for (int i = 0; i < 3; ++i) {
      float x = static_cast<float>(i);
      // The triangles lie in the xz plane, each one unit further along x: for i = 2 they span x
      // from 1 to 3. Placing the object at y = 10 puts them ahead of the camera.
      AddTriangle(model, 0, {x - 1, 0, -1}, {x + 1, 0, -1}, {x + 1, 0, 1});
    }
    LookFrom({0, 0, 0});
    LoadCameraMatrices();
    return Place(model, {0, 10, 0});
  }
  // The value of the glFogf(pname) calls in order.
  static std::vector<float> FogValues(GLenum pname) {
    std::vector<float> values;
    for (const GLCall& call : gGLCalls.calls) {
      if (call.name == "glFogf" && call.a == pname) values.push_back(call.value);
    }
    return values;
  }
  // Index of the first call of name with first argument a, or -1.
  static int IndexOf(const std::string& name, uint32_t a) {
    // Only the first match is found, so a command issued twice with the same first argument needs
    // a loop of its own.
    for (size_t i = 0; i < gGLCalls.calls.size(); ++i) {
      if (gGLCalls.calls[i].name == name && gGLCalls.calls[i].a == a) return static_cast<int>(i);
    }
    return -1;
  }
};

TEST_F(DrawSceneTest, WithoutFogNoFogCommandIsIssued) {
  Scene();
  gFog = false;
  gGLCalls.Start();
  DrawScene();
  gGLCalls.Stop();
  // Counts are never negative, so a sum of 0 means that none of the three commands was issued.
  EXPECT_EQ(gGLCalls.Count("glFogf") + gGLCalls.Count("glFogi") + gGLCalls.Count("glFogfv"), 0);
  EXPECT_EQ(gGLCalls.Count("glEnable", GL_FOG) + gGLCalls.Count("glDisable", GL_FOG), 0);
  EXPECT_EQ(gGLCalls.Count("glHint"), 0);
}

TEST_F(DrawSceneTest, FogStartsCloseForTheSkyAndFarForTheRest) {
  Scene();
  gGLCalls.Start();
  DrawScene();
  gGLCalls.Stop();
  // The start is set twice, to 25 before the sky and 200 before the objects, while the single end
  // of 250 serves both.
  EXPECT_EQ(FogValues(GL_FOG_START), (std::vector<float>{25, 200}));
  EXPECT_EQ(FogValues(GL_FOG_END), (std::vector<float>{250}));
  EXPECT_EQ(gGLCalls.Count("glFogi", GL_FOG_MODE), 1);
  ASSERT_NE(gGLCalls.First("glFogfv", GL_FOG_COLOR), nullptr);
  EXPECT_EQ(gGLCalls.First("glFogfv", GL_FOG_COLOR)->value, 1.0f);
  // The sky's fan comes between the two starts, the objects after the second.
  int fan = IndexOf("glBegin", GL_TRIANGLE_FAN);
  // IndexOf would stop at the start of 25, so the loop also compares the value. If 200 is never
  // set, the -1 left here fails the comparison with the fan.
  int farStart = -1;
  for (size_t i = 0; i < gGLCalls.calls.size(); ++i) {
    const GLCall& call = gGLCalls.calls[i];
    if (call.name == "glFogf" && call.a == GL_FOG_START && call.value == 200)
      farStart = static_cast<int>(i);
  }
  EXPECT_LT(IndexOf("glEnable", GL_FOG), fan);
  EXPECT_LT(fan, farStart);
  // This is the object's first frame, so its list is compiled now and glNewList marks where the
  // object is drawn. In a later frame the list would exist already and the index would be -1.
  EXPECT_LT(farStart, IndexOf("glNewList", gSceneObjects[0]->model->displayList));
  EXPECT_FALSE(glIsEnabled(GL_FOG));
}

TEST_F(DrawSceneTest, TheSelectionIsOutlinedAndItsPickedTriangleTracedAgain) {
  SceneObject& object = Scene();
  gSelected = &object;
  // With -1 no triangle is picked, which leaves the outline of the whole object alone.
  gSelectedTri = -1;
  DrawScene();  // compiles the object's display list
  gGLCalls.Start();
  DrawScene();
  gGLCalls.Stop();
  EXPECT_EQ(gGLCalls.Count("glPolygonMode", GL_FRONT_AND_BACK), 1);
  int outlinePrimitives = gGLCalls.Count("glBegin", GL_TRIANGLES);
  // Replaying the finished list shows up only as glCallList, so these three glBegin calls, one per
  // triangle, belong to the outline.
  EXPECT_EQ(outlinePrimitives, 3);

  gSelectedTri = 2;
  gGLCalls.Start();
  DrawScene();
  gGLCalls.Stop();
  // The valid index 2 adds one primitive for the picked triangle: 3 + 1 = 4.
  EXPECT_EQ(gGLCalls.Count("glBegin", GL_TRIANGLES), outlinePrimitives + 1);
  GLfloat lineWidth = 0;
  glGetFloatv(GL_LINE_WIDTH, &lineWidth);
  EXPECT_EQ(lineWidth, 2.5f);
  // The GL returns two modes, front and back, so the array needs two elements.
  GLint polygonMode[2] = {};
  glGetIntegerv(GL_POLYGON_MODE, polygonMode);
  EXPECT_EQ(polygonMode[0], GL_FILL);
  EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_LINE));

  gSelectedTri = 3;  // outside the model: only the thin outline
  gGLCalls.Start();
  DrawScene();
  gGLCalls.Stop();
  EXPECT_EQ(gGLCalls.Count("glBegin", GL_TRIANGLES), outlinePrimitives);
}

TEST_F(DrawSceneTest, NoOutlineWhilePicking) {
  SceneObject& object = Scene();
  gSelected = &object;
  // Both the object and a valid triangle are selected, so only gPicking can be what suppresses the
  // outline.
  gSelectedTri = 1;
  gPicking = true;
  GLuint buffer[64];
  // The GL rejects the switch to GL_SELECT unless a selection buffer has been set first.
  glSelectBuffer(64, buffer);
  glRenderMode(GL_SELECT);
  gGLCalls.Start();
  DrawScene();
  gGLCalls.Stop();
  glRenderMode(GL_RENDER);
  gPicking = false;
  EXPECT_EQ(gGLCalls.Count("glPolygonMode"), 0);
  EXPECT_EQ(gGLCalls.Count("glLineWidth"), 0);
  EXPECT_EQ(gGLCalls.Count("glBegin", GL_TRIANGLE_FAN), 0);  // no sky either
}

// The hook's lambda captures nothing and reports to the test through these globals.
int gTerrainDraws = 0;
int gTrisWhenTerrainDrawn = 0;

TEST_F(DrawSceneTest, TheTerrainComesAfterTheObjectsAndTheCountersStartAtZero) {
  Scene();
  gTerrainDraws = 0;
  gTerrainDrawHook = [] {
    ++gTerrainDraws;
    gTrisWhenTerrainDrawn = gVisibleTris.value;
  };
  // Leftovers this large would show in the totals below if DrawScene did not reset the counters.
  gVisibleVerts.value = 1000;
  gVisibleDisplayLists.value = 1000;
  gNeighbourTriTex.value = 1000;
  DrawScene();
  EXPECT_EQ(gTerrainDraws, 1);
  // The hook already sees the object's 3 triangles, so the objects were drawn before the terrain.
  EXPECT_EQ(gTrisWhenTerrainDrawn, 3);
  EXPECT_EQ(gVisibleDisplayLists.value, 1);
  // The first frame compiles the list, which counts triangles but no vertices.
  EXPECT_EQ(gVisibleVerts.value, 0);
  EXPECT_EQ(gNeighbourTriTex.value, 0);
  DrawScene();
  // The second frame replays the list and counts 3 * 3 = 9 vertices. The triangles stay at 3
  // rather than 6 because each frame starts from zero.
  EXPECT_EQ(gVisibleVerts.value, 9);
  EXPECT_EQ(gVisibleTris.value, 3);
}

}  // namespace
