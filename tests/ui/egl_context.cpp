/*
 * Sets up desktop OpenGL without a window system, through EGL's surfaceless platform, and takes it
 * down again. Create stores each handle in its member as soon as it has it and returns false at
 * the first step that fails. The destructor releases whatever was made by then, so the early
 * returns need no cleanup of their own.
 */
#include "egl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

HeadlessGLContext::~HeadlessGLContext() {
  if (!display_) return;
  // Nothing may stay current here, since EGL puts off destroying a context or surface that is
  // still in use.
  eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (context_) eglDestroyContext(display_, context_);
  if (surface_) eglDestroySurface(display_, surface_);
  eglTerminate(display_);
}

bool HeadlessGLContext::Create(int width, int height) {
  // An extension function, so it is looked up at run time instead of linked.
  auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getPlatformDisplay) return false;
  display_ = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (!display_ || !eglInitialize(display_, nullptr, nullptr)) return false;
  const EGLint configAttributes[] = {EGL_SURFACE_TYPE,
                                     EGL_PBUFFER_BIT,
                                     EGL_RED_SIZE,
                                     8,
                                     EGL_GREEN_SIZE,
                                     8,
                                     EGL_BLUE_SIZE,
                                     8,
                                     EGL_ALPHA_SIZE,
                                     8,
                                     EGL_DEPTH_SIZE,
                                     24,
                                     EGL_STENCIL_SIZE,
                                     8,
                                     EGL_RENDERABLE_TYPE,
                                     EGL_OPENGL_BIT,
                                     EGL_NONE};
  EGLConfig config;
  EGLint configs = 0;
  // EGL reports success even when no config matches, so the count is checked too.
  if (!eglChooseConfig(display_, configAttributes, &config, 1, &configs) || configs < 1)
    return false;
  // Must come before eglCreateContext, which makes a context of the bound API, by default OpenGL
  // ES.
  if (!eglBindAPI(EGL_OPENGL_API)) return false;
  const EGLint contextAttributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                      EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
  context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, contextAttributes);
  const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
  surface_ = eglCreatePbufferSurface(display_, config, surfaceAttributes);
  if (!context_ || !surface_) return false;
  return eglMakeCurrent(display_, surface_, surface_, context_) == EGL_TRUE;
}
