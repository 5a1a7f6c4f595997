/*
 * Gives the headless platform's off-screen handle a real EGL context behind it. Calls go through
 * the base class or its Succeeds check first, so scripted failures and call logging still apply,
 * and only then reach EGL. Creation stores the new context and the EGL state around it in two
 * maps, which MakeCurrent later uses to turn a handle back into EGL state. An EGL context must
 * therefore be current before an off-screen one is created.
 */
#include "platform/egl/eglplatform.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

namespace {

HeadlessEGLPlatform::EGLState CurrentEGLState() {
  HeadlessEGLPlatform::EGLState state;
  state.display = eglGetCurrentDisplay();
  state.draw = eglGetCurrentSurface(EGL_DRAW);
  state.read = eglGetCurrentSurface(EGL_READ);
  state.context = eglGetCurrentContext();
  return state;
}

bool MakeEGLStateCurrent(const HeadlessEGLPlatform::EGLState& state) {
  return eglMakeCurrent(state.display, state.draw, state.read, state.context) == EGL_TRUE;
}

// The config of a context, so that a context sharing with it is compatible.
EGLConfig ConfigOf(EGLDisplay display, EGLContext context) {
  EGLint id = 0;
  if (!eglQueryContext(display, context, EGL_CONFIG_ID, &id)) return nullptr;
  // A config ID matches at most one config, so room for one result is enough.
  const EGLint attributes[] = {EGL_CONFIG_ID, id, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  if (!eglChooseConfig(display, attributes, &config, 1, &count) || count < 1) return nullptr;
  return config;
}

// An off-screen context that is current gives way to the EGL context current at its creation.
void DestroyOffscreenContext(const HeadlessEGLPlatform::OffscreenContext& offscreen) {
  // EGL defers destroying a context that is still current, so the origin is made current first.
  if (eglGetCurrentContext() == offscreen.own.context) MakeEGLStateCurrent(offscreen.origin);
  eglDestroyContext(offscreen.own.display, offscreen.own.context);
}

}  // namespace

HeadlessEGLPlatform::~HeadlessEGLPlatform() {
  // Bypasses Succeeds, so a scripted deletion failure cannot keep a context alive past the
  // platform.
  for (auto& [handle, offscreen] : offscreen_) DestroyOffscreenContext(offscreen);
}

GLContextHandle HeadlessEGLPlatform::CreateOffscreenGLContext(DeviceContextHandle surface,
                                                              GLContextHandle share) {
  GLContextHandle handle = HeadlessPlatform::CreateOffscreenGLContext(surface, share);
  // The base class returns the same handle at each call, so one off-screen context can exist at a
  // time; a second request gives null until the first is deleted.
  if (!handle || offscreen_.count(handle)) return nullptr;
  const EGLState current = CurrentEGLState();
  if (current.context == EGL_NO_CONTEXT) return nullptr;
  EGLConfig config = ConfigOf(current.display, current.context);
  // eglCreateContext makes a context for the bound API, which is OpenGL ES unless changed.
  if (!config || !eglBindAPI(EGL_OPENGL_API)) return nullptr;
  const EGLint attributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                               EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
  // The share handle only switches sharing on; the partner is whatever EGL context is current now.
  EGLContext context = eglCreateContext(current.display, config,
                                        share ? current.context : EGL_NO_CONTEXT, attributes);
  if (context == EGL_NO_CONTEXT) return nullptr;
  OffscreenContext& offscreen = offscreen_[handle];
  offscreen.own.display = current.display;
  offscreen.own.context = context;
  offscreen.origin = current;
  if (share) shared_[share] = current;
  return handle;
}

bool HeadlessEGLPlatform::MakeCurrent(DeviceContextHandle dc, GLContextHandle context) {
  if (!HeadlessPlatform::MakeCurrent(dc, context)) return false;
  if (auto found = offscreen_.find(context); found != offscreen_.end())
    return MakeEGLStateCurrent(found->second.own);
  if (auto found = shared_.find(context); found != shared_.end())
    return MakeEGLStateCurrent(found->second);
  return true;
}

bool HeadlessEGLPlatform::DeleteGLContext(GLContextHandle context) {
  auto found = offscreen_.find(context);
  if (found == offscreen_.end()) return HeadlessPlatform::DeleteGLContext(context);
  // Has its own name in failingCalls, apart from the window context's deletion. On failure the
  // entry stays, so deletion can be tried again.
  if (!Succeeds("DeleteGLContext(offscreen)")) return false;
  DestroyOffscreenContext(found->second);
  offscreen_.erase(found);
  return true;
}

void* HeadlessEGLPlatform::GetProcAddress(const char* name) {
  // A non-null address does not prove that the driver supports the function, since EGL may return
  // one for names it does not know.
  if (!Succeeds("GetProcAddress")) return nullptr;
  return reinterpret_cast<void*>(eglGetProcAddress(name));
}
