// GL support: the extension check at start-up, the off-screen buffer the terrain bakes its
// textures in, and the return to the window's context.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <string>

#include "platform/platform.h"

// ---- Extension loading ----------------------------------------------------------------------

// The extensions the off-screen buffer needs.
extern const char* const kRequiredExtensions;

// Decides once whether the terrain can be on (the caller sets the terrain's switch from the
// result): with the required extensions it creates gPBuffer, makes it current, returns to the
// window and answers true; without them it logs what is missing, shows the "NOTE" box and answers
// false. The window's context must be current.
bool InitGLExtensions();

// True when every name of the list (separated by spaces, tabs or line breaks) is supported and
// all its entry points were found; each failing name goes to the unsupported list.
bool InitExtensions(const char* names);
// The name followed by one space occurs in the supported text (the GL extension string and a
// space, read at the first InitExtensions).
bool ExtensionSupported(const char* name);
// Fetches the entry points of an extension this loader knows into gGLEntryPoints; false for
// any other name or a missing entry point.
bool LoadEntryPoints(const char* name);
// The names that failed in the last InitExtensions, each followed by one space.
const std::string& UnsupportedExtensions();
// Forgets the supported text, the unsupported list and the entry points (tests).
void ResetGLExtensions();

// The entry points of the extensions the program asks for (GL_ARB_framebuffer_object).
class GLEntryPoints {
 public:
  PFNGLISRENDERBUFFERPROC glIsRenderbuffer = nullptr;
  PFNGLBINDRENDERBUFFERPROC glBindRenderbuffer = nullptr;
  PFNGLDELETERENDERBUFFERSPROC glDeleteRenderbuffers = nullptr;
  PFNGLGENRENDERBUFFERSPROC glGenRenderbuffers = nullptr;
  PFNGLRENDERBUFFERSTORAGEPROC glRenderbufferStorage = nullptr;
  PFNGLGETRENDERBUFFERPARAMETERIVPROC glGetRenderbufferParameteriv = nullptr;
  PFNGLISFRAMEBUFFERPROC glIsFramebuffer = nullptr;
  PFNGLBINDFRAMEBUFFERPROC glBindFramebuffer = nullptr;
  PFNGLDELETEFRAMEBUFFERSPROC glDeleteFramebuffers = nullptr;
  PFNGLGENFRAMEBUFFERSPROC glGenFramebuffers = nullptr;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC glCheckFramebufferStatus = nullptr;
  PFNGLFRAMEBUFFERTEXTURE1DPROC glFramebufferTexture1D = nullptr;
  PFNGLFRAMEBUFFERTEXTURE2DPROC glFramebufferTexture2D = nullptr;
  PFNGLFRAMEBUFFERTEXTURE3DPROC glFramebufferTexture3D = nullptr;
  PFNGLFRAMEBUFFERRENDERBUFFERPROC glFramebufferRenderbuffer = nullptr;
  PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVPROC glGetFramebufferAttachmentParameteriv = nullptr;
  PFNGLGENERATEMIPMAPPROC glGenerateMipmap = nullptr;
  PFNGLBLITFRAMEBUFFERPROC glBlitFramebuffer = nullptr;
  PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC glRenderbufferStorageMultisample = nullptr;
  PFNGLFRAMEBUFFERTEXTURELAYERPROC glFramebufferTextureLayer = nullptr;
};
extern GLEntryPoints gGLEntryPoints;

// ---- Off-screen buffer ------------------------------------------------------------------------

// A GL context of its own, on an off-screen surface, drawing into a framebuffer object of
// width x height. Every failure to create or select it logs its line and ends the process with
// exit status -1.
class PBuffer {
 public:
  static constexpr int kDepthBuffer = 0x10;  // flags: a 24-bit depth buffer too

  PBuffer(int width, int height, int flags);
  PBuffer(const PBuffer&) = delete;
  PBuffer& operator=(const PBuffer&) = delete;
  ~PBuffer() { Destroy(); }

  // Creates the surface, the context (sharing display lists and textures with the current
  // context when share is set) and the framebuffer, and logs "Created a %d x %d pbuffer\n" with
  // the framebuffer's actual size. Returns to the context that was current before, if any.
  void Create(bool share);
  // Makes the buffer's context current with its framebuffer bound.
  void MakeCurrent();
  // Releases what Create made and clears the handles; nothing when it was never created.
  void Destroy();

  DeviceContextHandle hdc = nullptr;  // the off-screen surface the context is current on
  GLContextHandle hglrc = nullptr;
  GLuint framebuffer = 0;  // the framebuffer object drawn into; 0 until created
  GLuint colorBuffer = 0, depthBuffer = 0;
  GLenum colorFormat = GL_RGBA8;  // of the colour buffer; GL_RGBA8 gives 8 alpha bits
  int flags;
  int width, height;  // requested, then the actual size
};

// 128 x 128, no depth buffer; created by InitGLExtensions.
extern PBuffer gPBuffer;

// ---- The window's context -----------------------------------------------------------------------

// Makes the window's GL context current again. On failure it writes
// "PBuffer::MakeCurrent() failed.\n" to standard error and ends the process with exit status -1.
void MakeWindowCurrent();

// Ends the process with exit status -1 after a lost GL context: the streams are flushed, but the
// static objects' destructors do not run, as they would call the platform that failed.
[[noreturn]] void EndAfterContextFailure();

// The window's device context and GL context, set by the window while it exists.
extern DeviceContextHandle g_hDC;
extern GLContextHandle g_hRC;
