/*
 * Builds, selects and releases an off-screen GL context that draws into its own framebuffer
 * object. Create needs gGLEntryPoints filled beforehand and, like Destroy, notes which context is
 * current so that it can go back to it. hglrc marks whether the buffer exists: Destroy does
 * nothing while it is null. Failures in Create and MakeCurrent do not return to the caller.
 */
#include "glsupport/glsupport.h"
#include "ui/ui.h"

// The constructor only stores its arguments, so this global can be built before there is any GL
// context.
PBuffer gPBuffer(128, 128, 0);

namespace {

[[noreturn]] void CreationFailed(const char* step) {
  LogMessage("pbuffer creation error:  %s failed\n", step);
  EndAfterContextFailure();
}

// A renderbuffer of format and size attached to the bound framebuffer.
GLuint AttachRenderbuffer(GLenum attachment, GLenum format, int width, int height) {
  // Needs the target framebuffer bound to GL_FRAMEBUFFER, and leaves the new renderbuffer bound.
  const GLEntryPoints& gl = gGLEntryPoints;
  GLuint renderbuffer = 0;
  gl.glGenRenderbuffers(1, &renderbuffer);
  gl.glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
  gl.glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
  gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, renderbuffer);
  return renderbuffer;
}

}  // namespace

PBuffer::PBuffer(int width, int height, int flags) : flags(flags), width(width), height(height) {}

void PBuffer::Create(bool share) {
  Platform& platform = ThePlatform();
  const GLEntryPoints& gl = gGLEntryPoints;
  // Read before MakeCurrent below replaces them.
  DeviceContextHandle currentDC = platform.CurrentDeviceContext();
  GLContextHandle current = platform.CurrentGLContext();

  hdc = platform.CreateOffscreenSurface();
  if (!hdc) CreationFailed("CreateOffscreenSurface()");
  hglrc = platform.CreateOffscreenGLContext(hdc, share ? current : nullptr);
  if (!hglrc) CreationFailed("CreateOffscreenGLContext()");
  // Framebuffer objects belong to the context that made them.
  if (!platform.MakeCurrent(hdc, hglrc)) CreationFailed("MakeCurrent()");
  if (!gl.glGenFramebuffers) CreationFailed("glGenFramebuffers()");
  gl.glGenFramebuffers(1, &framebuffer);
  gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  colorBuffer = AttachRenderbuffer(GL_COLOR_ATTACHMENT0, colorFormat, width, height);
  if (flags & kDepthBuffer)
    depthBuffer = AttachRenderbuffer(GL_DEPTH_ATTACHMENT, GL_DEPTH_COMPONENT24, width, height);
  if (gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    CreationFailed("glCheckFramebufferStatus()");

  // After a depth buffer was attached, that one is still bound, so the colour buffer is bound
  // again before its size is asked.
  gl.glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer);
  // The actual size overwrites the requested one, and the viewport and the log line below use it.
  gl.glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
  gl.glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
  gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
  // A pbuffer's context starts with a viewport of the pbuffer's size; so does this one.
  glViewport(0, 0, width, height);
  // When no context was current at the start, the buffer's own stays current.
  if (current && !platform.MakeCurrent(currentDC, current)) CreationFailed("MakeCurrent()");
  LogMessage("Created a %d x %d pbuffer\n", width, height);
}

void PBuffer::MakeCurrent() {
  if (!ThePlatform().MakeCurrent(hdc, hglrc)) {
    LogMessage("PBuffer::MakeCurrent() failed.\n");
    EndAfterContextFailure();
  }
  // The framebuffer binding is state of the current context, so this has to follow the switch.
  gGLEntryPoints.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
}

void PBuffer::Destroy() {
  if (!hglrc) return;
  Platform& platform = ThePlatform();
  DeviceContextHandle currentDC = platform.CurrentDeviceContext();
  GLContextHandle current = platform.CurrentGLContext();
  // The buffer's own context is about to be deleted and cannot be returned to; null leaves no
  // context current.
  if (current == hglrc) current = nullptr;
  // The framebuffer goes with the context that made it.
  if (framebuffer && gGLEntryPoints.glDeleteFramebuffers && platform.MakeCurrent(hdc, hglrc)) {
    gGLEntryPoints.glDeleteFramebuffers(1, &framebuffer);
    GLuint renderbuffers[2] = {colorBuffer, depthBuffer};
    // The colour buffer comes first in the array, so a count of 1 leaves out a depth buffer that
    // was not made.
    gGLEntryPoints.glDeleteRenderbuffers(depthBuffer ? 2 : 1, renderbuffers);
  }
  // Leaves the buffer's context before it is deleted; the surface goes last, after the context
  // that used it.
  platform.MakeCurrent(current ? currentDC : nullptr, current);
  platform.DeleteGLContext(hglrc);
  if (hdc) platform.DestroyOffscreenSurface(hdc);
  hdc = nullptr;
  hglrc = nullptr;
  framebuffer = colorBuffer = depthBuffer = 0;
}
