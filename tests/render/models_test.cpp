// Model drawing: placement, display lists and their counters, the two passes, unlit objects,
// selection names, culling by the frustum and by size, and the model release.
#include <cmath>

#include "level/level.h"
#include "render_fixture.h"

namespace {

// Most tests draw directly and then check three things: the GL state left behind, the recorded
// calls and the visible-object counters.
class ModelsTest : public RenderTest {
 protected:
  // A model of one textured material with two triangles, placed at the origin.
  SceneObject& TexturedObject() {
    int record = AddTexture(8, 40);
    InstallTextures();
    ObjectModel& model = AddModel({record});
    // The two triangles share a diagonal and together fill the square from -1 to 1, giving 2
    // triangles and 6 vertices for the counter checks.
    AddTriangle(model, 0, {-1, -1, 0}, {1, -1, 0}, {1, 1, 0});
    AddTriangle(model, 0, {-1, -1, 0}, {1, 1, 0}, {-1, 1, 0});
    return Place(model, {0, 0, 0});
  }
  static std::array<float, 16> Modelview() {
    std::array<float, 16> m{};
    glGetFloatv(GL_MODELVIEW_MATRIX, m.data());
    return m;
  }
  static Vector3 Apply(const std::array<float, 16>& m, Vector3 v) {
    // The GL returns matrices column by column, so x is multiplied by m[0], m[1] and m[2], and the
    // translation sits in m[12] to m[14].
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12],
            m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13],
            m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14]};
  }
};

// The scene's orientation comes from 1/64-degree tables, the GL's from exact trigonometry.
void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST_F(ModelsTest, ApplyTransformPlacesVerticesAsTheSceneDoes) {
  ObjectModel& model = AddModel({-1});
  AddTriangle(model, 0, {1, 2, 3}, {-4, 0.5f, 2}, {0, 0, -1});
  SceneObject& object = Place(model, {5, -6, 7});
  // Rotation about all three axes, together with a scale and an offset, makes a wrong order of the
  // transformations visible.
  object.rotation = Vector3(0.3f, -0.5f, 1.1f);
  object.scale = 2;
  glLoadIdentity();
  ApplyTransform(object);
  std::array<float, 16> m = Modelview();
  for (uint32_t i = 0; i < object.VertexCount(); ++i) {
    // The farthest vertex is about 4.5 units from the model's origin, 9 after scaling. One table
    // step of 1/64 degree moves it by about 0.0025, far more than the default tolerance of 1e-4.
    ExpectNear(Apply(m, model.vertices[i].Position()), object.WorldVertex(i), 0.005f);
  }
}

TEST_F(ModelsTest, AlwaysFaceObjectsTurnTowardsTheCameraWhateverTheirRotation) {
  ObjectModel& model = AddModel({-1});
  SceneObject& object = Place(model, {0, 0, 0});
  object.alwaysFace = true;
  // This rotation must have no effect: the expected axes below follow from the camera position
  // alone.
  object.rotation = Vector3(0.4f, 0.5f, 0.6f);
  gCameraPos = Vector3(10, 0, 0);
  glLoadIdentity();
  ApplyTransform(object);
  // atan2(-10, 0) = -90 degrees about z: +x turns to -y, +y to +x.
  std::array<float, 16> m = Modelview();
  ExpectNear(Apply(m, {1, 0, 0}), {0, -1, 0});
  ExpectNear(Apply(m, {0, 1, 0}), {1, 0, 0});
  // The z axis stays upright, as the object turns about z only.
  ExpectNear(Apply(m, {0, 0, 1}), {0, 0, 1});
}

TEST_F(ModelsTest, TheDisplayListIsCompiledOnceAndCountedByLaterFrames) {
  SceneObject& object = TexturedObject();
  gGLCalls.Start();
  Draw(object);
  ObjectModel& model = *object.model;
  EXPECT_TRUE(model.listBuilt);
  EXPECT_TRUE(glIsList(model.displayList));
  EXPECT_NE(model.materials[0].texture.glName, 0u);
  EXPECT_EQ(gVisibleDisplayLists.value, 1);
  EXPECT_EQ(gVisibleTris.value, 2);  // counted while compiling
  EXPECT_EQ(gVisibleVerts.value, 0);

  Draw(object);
  Draw(object);
  gGLCalls.Stop();
  EXPECT_EQ(gGLCalls.Count("glNewList"), 1);
  // The draw that compiles the list also calls it, so three draws make three calls but one
  // glNewList.
  EXPECT_EQ(gGLCalls.Count("glCallList", model.displayList), 3);
  EXPECT_EQ(gVisibleDisplayLists.value, 3);
  // Compiling counted 2 triangles, and each of the two later draws adds 2, which makes 6.
  EXPECT_EQ(gVisibleTris.value, 2 + 2 * 2);
  // Vertices are counted only by the two later draws, 6 each, which makes 12.
  EXPECT_EQ(gVisibleVerts.value, 2 * 6);
  EXPECT_EQ(TakeGLErrors(), "");
}

TEST_F(ModelsTest, ConsecutiveTrianglesOfOneMaterialShareABinding) {
  int records[3] = {AddTexture(8, 10), AddTexture(8, 20), AddTexture(8, 30)};
  InstallTextures();
  ObjectModel& model = AddModel({records[0], records[1], records[2]});
  // The sequence forms the runs 0 0, 1 1 and 0, hence three bindings. The second triangle of each
  // pair reuses the binding, hence a neighbour count of 2. Material 0 is bound again after
  // material 1, as triangles are not regrouped.
  for (int material : {0, 0, 1, 1, 0})
    AddTriangle(model, material, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  // Creating the textures before recording starts keeps any binding done for that out of the
  // count.
  LoadModelTextures(model);
  gGLCalls.Start();
  DrawFaces(model, false);
  gGLCalls.Stop();
  EXPECT_EQ(gGLCalls.Count("glBindTexture"), 3);
  EXPECT_EQ(gNeighbourTriTex.value, 2);
  EXPECT_EQ(gGLCalls.Count("glBegin", GL_TRIANGLES), 3 + 1);  // three textured, one untextured
  EXPECT_EQ(gVisibleTris.value, 5);
}

TEST_F(ModelsTest, SpecialMaterialsAreDrawnInNeitherPass) {
  int record = AddTexture(8, 10);
  InstallTextures();
  ObjectModel& model = AddModel({record, -1, -1});
  // One special material is textured and the other is not, so each pass has a triangle to leave
  // out. Only material 1 is ordinary.
  model.materials[0].specialFlag = 1;
  model.materials[2].specialFlag = 1;
  AddTriangle(model, 0, {0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0});
  AddTriangle(model, 1, {0, 0, 0}, {-0.5f, 0, 0}, {0, -0.5f, 0});
  AddTriangle(model, 2, {0, 0, 0}, {0.5f, 0, 0}, {0, -0.5f, 0});
  LoadModelTextures(model);
  int polygons = FeedbackPolygons([&] { DrawFaces(model, false); });
  EXPECT_EQ(polygons, 1);  // only the untextured, ordinary triangle
  EXPECT_EQ(gVisibleTris.value, 1);
}

TEST_F(ModelsTest, TexturedTrianglesShowTheirTextureAndUntexturedOnesTheFirstColour) {
  gAutoGenMipmaps = false;  // all eight bits of every channel
  int record = AddTexture(8, 200);
  InstallTextures();
  ObjectModel& model = AddModel({-1, record});
  model.materials[0].colour = Vector4(0, 1, 0, 1);
  AddTriangle(model, 1, {-1, -1, 0}, {0, -1, 0}, {0, 1, 0});  // left half, texture
  AddTriangle(model, 1, {-1, -1, 0}, {0, 1, 0}, {-1, 1, 0});
  AddTriangle(model, 0, {0, -1, 0}, {1, -1, 0}, {1, 1, 0});  // right half, colour
  AddTriangle(model, 0, {0, -1, 0}, {1, 1, 0}, {0, 1, 0});
  SceneObject& object = Place(model, {0, 0, 0});
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  Draw(object);
  // Column 16 lies in the left, textured half and column 48 in the right, coloured half, both away
  // from the shared edge.
  EXPECT_EQ(ReadPixel(16, 32), (std::array<uint8_t, 4>{200, 55, 100, 255}));
  EXPECT_EQ(ReadPixel(48, 32), (std::array<uint8_t, 4>{0, 255, 0, 255}));
}

TEST_F(ModelsTest, AlphaTestCutsTransparentTexelsOutOfOpaqueModels) {
  // Transparent texels of index 0 are cut away by the alpha test; the translucent model blends.
  int record = AddTexture(8, 0, 1);
  InstallTextures();
  ObjectModel& model = AddModel({record});
  model.materials[0].texture.transparent = 1;
  AddTriangle(model, 0, {-1, -1, 0}, {1, -1, 0}, {1, 1, 0});
  AddTriangle(model, 0, {-1, -1, 0}, {1, 1, 0}, {-1, 1, 0});
  SceneObject& object = Place(model, {0, 0, 0});
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  Draw(object);
  // The pixel keeps the blue of the clear, so the transparent texel wrote no colour.
  EXPECT_EQ(ReadPixel(32, 32), (std::array<uint8_t, 4>{0, 0, 255, 255}));
  // Draw must leave both switches off, or the next object would inherit them.
  EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(ModelsTest, OverlayModelsDrawWithADepthOffsetAndWithoutDepthWrites) {
  ObjectModel& model = AddModel({-1});
  model.overlay = true;
  // A translucent model is blended instead of alpha tested, which is why the counts below expect
  // GL_BLEND once and GL_ALPHA_TEST not at all.
  model.translucent = true;
  AddTriangle(model, 0, {-1, -1, 0}, {1, -1, 0}, {1, 1, 0});
  gGLCalls.Start();
  DrawFaces(model, false);
  gGLCalls.Stop();
  EXPECT_EQ(gGLCalls.Count("glEnable", GL_POLYGON_OFFSET_FILL), 1);
  EXPECT_EQ(gGLCalls.Count("glEnable", GL_BLEND), 1);
  EXPECT_EQ(gGLCalls.Count("glEnable", GL_ALPHA_TEST), 0);
  // Starting from GL_FALSE means the check passes only if the query really reports an enabled
  // mask.
  GLboolean depthWrites = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
  // The mask is read after drawing and must be on again: glClear and later objects depend on it
  // for their depth values.
  EXPECT_TRUE(depthWrites);
  EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
}

TEST_F(ModelsTest, UnlitObjectsSwitchLightingOffOnlyWhileTheyAreDrawn) {
  SceneObject& object = TexturedObject();
  object.unlit = true;
  glEnable(GL_LIGHTING);
  gGLCalls.Start();
  Draw(object);
  gGLCalls.Stop();
  // The object switches lighting off once, and the state read afterwards shows that it was
  // switched on again.
  EXPECT_EQ(gGLCalls.Count("glDisable", GL_LIGHTING), 1);
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));

  // Now the caller has lighting off already. Drawing must keep it so, rather than enable it
  // unconditionally at the end.
  glDisable(GL_LIGHTING);
  gGLCalls.Start();
  Draw(object);
  gGLCalls.Stop();
  EXPECT_EQ(gGLCalls.Count("glEnable", GL_LIGHTING), 0);
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
}

TEST_F(ModelsTest, PickingDrawsEveryTriangleUnderItsNamesAndBuildsNoList) {
  SceneObject& object = TexturedObject();
  object.model->translucent = true;
  object.model->overlay = true;
  // In an ordinary pass this flag would leave the triangles out. While picking they must still be
  // drawn, so that they can be hit.
  object.model->materials[0].specialFlag = 1;
  gPicking = true;
  gGLCalls.Start();
  Draw(object);
  gGLCalls.Stop();
  gPicking = false;
  // Selection names have to be issued per triangle, so picking draws directly and leaves the list
  // for an ordinary frame to compile.
  EXPECT_FALSE(object.model->listBuilt);
  EXPECT_EQ(gGLCalls.Count("glNewList"), 0);
  std::vector<uint32_t> names;
  for (const GLCall& call : gGLCalls.calls) {
    if (call.name == "glPushName") names.push_back(call.a);
  }
  // The object's id is pushed first, then the index of each triangle, so a hit identifies both.
  EXPECT_EQ(names, (std::vector<uint32_t>{static_cast<uint32_t>(object.id), 0, 1}));
  EXPECT_NE(object.model->materials[0].texture.glName, 0u);  // textures exist for later frames
  EXPECT_EQ(gVisibleTris.value, 2);
}

TEST_F(ModelsTest, SmallDistantObjectsAreSkipped) {
  struct Case {
    float distance, radius;
    bool drawn;
  };
  // The limit is a radius of 0.02 of the distance, itself still drawn: 2 / 100 and 0.2 / 10 reach
  // it, while 1.9 / 100 = 0.019 and 2 / 101 = 0.0198 fall short.
  const Case cases[] = {{100, 2, true}, {100, 1.9f, false}, {101, 2, false}, {10, 0.2f, true}};
  LookFrom({0, 0, 0});
  for (const Case& c : cases) {
    // Each case needs a model of its own, because listBuilt belongs to the model and serves here
    // as the sign that the object was drawn.
    ObjectModel& model = AddModel({-1});
    // The degenerate triangle reaches the radius on both sides of the origin, which sets the
    // model's size without any real area.
    AddTriangle(model, 0, {-c.radius, 0, 0}, {c.radius, 0, 0}, {0, 0, 0});
    Place(model, {0, c.distance, 0});
  }
  LoadCameraMatrices();
  DrawObjects();
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Objects are placed in the order of the cases, so the same index fits both.
    EXPECT_EQ(gSceneObjects[i]->model->listBuilt, cases[i].drawn)
        << cases[i].distance << " " << cases[i].radius;
  }
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
}

TEST_F(ModelsTest, ObjectsOutsideTheViewAreNotDrawn) {
  LookFrom({0, 0, 0});
  // All three objects share this model, so an unbuilt list proves that neither of the first two
  // was drawn.
  ObjectModel& model = AddModel({-1});
  AddTriangle(model, 0, {-1, 0, 0}, {1, 0, 0}, {0, 0, 1});
  Place(model, {0, -20, 0});  // behind the camera
  Place(model, {0, 300, 0});  // beyond the far plane
  DrawObjects();
  EXPECT_FALSE(model.listBuilt);
  Place(model, {0, 20, 0});
  DrawObjects();
  EXPECT_TRUE(model.listBuilt);
  // Two DrawObjects calls together count one list, so the objects behind the camera and beyond the
  // far plane added nothing.
  EXPECT_EQ(gVisibleDisplayLists.value, 1);
}

TEST_F(ModelsTest, ShadowCastersDrawTexturedFacesAdditivelyAndTheRestPlain) {
  int record = AddTexture(8, 10);
  InstallTextures();
  ObjectModel& model = AddModel({record, -1});
  AddTriangle(model, 0, {0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0});
  AddTriangle(model, 0, {0, 0, 0}, {0, 0.5f, 0}, {-0.5f, 0, 0});
  AddTriangle(model, 1, {0, 0, 0}, {0, -0.5f, 0}, {0.5f, 0, 0});
  SceneObject& object = Place(model, {0, 0, 0});
  // The first call creates the texture outside the recording, so that the binding count below
  // covers drawing alone.
  DrawShadowCaster(object);
  EXPECT_NE(model.materials[0].texture.glName, 0u);  // created on first use
  gGLCalls.Start();
  int polygons = FeedbackPolygons([&] { DrawShadowCaster(object); });
  gGLCalls.Stop();
  EXPECT_EQ(polygons, 3);
  // The two textured triangles have the same material and share one binding.
  EXPECT_EQ(gGLCalls.Count("glBindTexture", GL_TEXTURE_2D), 1);
  // One glBegin covers the textured triangles and one the untextured triangle.
  EXPECT_EQ(gGLCalls.Count("glBegin", GL_TRIANGLES), 2);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  // Shadow drawing leaves the frame's triangle counter alone, although three polygons were drawn.
  EXPECT_EQ(gVisibleTris.value, 0);
}

TEST_F(ModelsTest, ReleasingModelsDeletesTheirListsAndTextures) {
  SceneObject& object = TexturedObject();
  Draw(object);
  // Both names are copied first because KillModels empties the model list, after which the object
  // and its model can no longer be read.
  GLuint list = object.model->displayList;
  GLuint texture = object.model->materials[0].texture.glName;
  ASSERT_TRUE(glIsList(list));
  ASSERT_TRUE(glIsTexture(texture));
  KillModels();
  // The GL itself is asked, so this shows that the names were deleted there and not just
  // forgotten.
  EXPECT_FALSE(glIsList(list));
  EXPECT_FALSE(glIsTexture(texture));
  EXPECT_TRUE(gModelList.empty());
  EXPECT_TRUE(gSceneObjects.empty());
}

}  // namespace
