/*
 * Checks the driver for the extensions the off-screen buffer needs and fetches their functions
 * into gGLEntryPoints. InitExtensions splits a list of names, and each name has to pass
 * ExtensionSupported before LoadEntryPoints fills its slots. The extension text is read from the
 * driver once and kept until ResetGLExtensions, so the first query needs a current GL context.
 * InitGLExtensions creates gPBuffer only after this succeeds, because the buffer draws through the
 * fetched pointers.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "glsupport/glsupport.h"
#include "ui/ui.h"

DeviceContextHandle g_hDC = nullptr;
GLContextHandle g_hRC = nullptr;

const char* const kRequiredExtensions = " GL_ARB_framebuffer_object ";

GLEntryPoints gGLEntryPoints;

namespace {

std::string gSupportedText;
bool gSupportedTextBuilt = false;
std::string gUnsupported;

// An entry point and the slot of gGLEntryPoints it goes into.
class EntryPoint {
 public:
  const char* name;
  void** slot;
};

template <typename Function>
EntryPoint Entry(const char* name, Function& slot) {
  // Lets one loop fill function pointers of different types by writing each as a void*; this
  // relies on both kinds of pointer having the same size and form, as on platforms that hand out
  // functions by name.
  return EntryPoint{name, reinterpret_cast<void**>(&slot)};
}

// The extensions this loader knows, each with its entry points in fetch order.
class KnownExtension {
 public:
  const char* name;
  std::vector<EntryPoint> entryPoints;
};

const std::vector<KnownExtension>& KnownExtensions() {
  GLEntryPoints& e = gGLEntryPoints;
  // Built at the first call. The slots are addresses inside gGLEntryPoints and stay valid because
  // ResetGLExtensions assigns to that object and does not replace it.
  static const std::vector<KnownExtension> known = {
      {"GL_ARB_framebuffer_object",
       {Entry("glIsRenderbuffer", e.glIsRenderbuffer),
        Entry("glBindRenderbuffer", e.glBindRenderbuffer),
        Entry("glDeleteRenderbuffers", e.glDeleteRenderbuffers),
        Entry("glGenRenderbuffers", e.glGenRenderbuffers),
        Entry("glRenderbufferStorage", e.glRenderbufferStorage),
        Entry("glGetRenderbufferParameteriv", e.glGetRenderbufferParameteriv),
        Entry("glIsFramebuffer", e.glIsFramebuffer),
        Entry("glBindFramebuffer", e.glBindFramebuffer),
        Entry("glDeleteFramebuffers", e.glDeleteFramebuffers),
        Entry("glGenFramebuffers", e.glGenFramebuffers),
        Entry("glCheckFramebufferStatus", e.glCheckFramebufferStatus),
        Entry("glFramebufferTexture1D", e.glFramebufferTexture1D),
        Entry("glFramebufferTexture2D", e.glFramebufferTexture2D),
        Entry("glFramebufferTexture3D", e.glFramebufferTexture3D),
        Entry("glFramebufferRenderbuffer", e.glFramebufferRenderbuffer),
        Entry("glGetFramebufferAttachmentParameteriv", e.glGetFramebufferAttachmentParameteriv),
        Entry("glGenerateMipmap", e.glGenerateMipmap),
        Entry("glBlitFramebuffer", e.glBlitFramebuffer),
        Entry("glRenderbufferStorageMultisample", e.glRenderbufferStorageMultisample),
        Entry("glFramebufferTextureLayer", e.glFramebufferTextureLayer)}},
  };
  return known;
}

// glGetString may return null, for instance without a current context; the empty string lets
// callers append or print the result.
const char* GLString(GLenum name) {
  const GLubyte* text = glGetString(name);
  return text ? reinterpret_cast<const char*>(text) : "";
}

void BuildSupportedText() {
  gSupportedText = GLString(GL_EXTENSIONS);
  // Ends the last name with a space like the others, since ExtensionSupported searches for the
  // name plus a space.
  gSupportedText += ' ';
  gSupportedTextBuilt = true;
}

bool IsSeparator(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

bool InitGLExtensions() {
  if (InitExtensions(kRequiredExtensions)) {
    gPBuffer.Create(true);
    // Switches to the buffer and back once, so a context that cannot be selected ends the process
    // here and not in the middle of later drawing.
    gPBuffer.MakeCurrent();
    MakeWindowCurrent();
    return true;
  }
  LogMessage("\n\nFailed Init GL Extensions");
  LogMessage("\nExtensions: \n  %s", GLString(GL_EXTENSIONS));
  LogMessage("\nNecessary extensions were not supported:\n  %s", UnsupportedExtensions().c_str());
  LogMessage("\nDisabling terrain, required pbuffer.\n");
  ThePlatform().MessageBox(
      "NOTE: Video driver does not support OpenGL pixelbuffer extensions, shadows and terrain "
      "won't work",
      "NOTE", kBoxOk | kBoxOwnedByMainWindow);
  return false;
}

bool InitExtensions(const char* names) {
  if (!gSupportedTextBuilt) BuildSupportedText();
  gUnsupported.clear();
  bool allFound = true;
  const char* at = names ? names : "";
  while (*at) {
    while (*at && IsSeparator(*at)) ++at;
    const char* end = at;
    while (*end && !IsSeparator(*end)) ++end;
    // Separators at the end of the list leave nothing to read. In kRequiredExtensions the space
    // after the name leads here, so no empty name is reported as unsupported.
    if (end == at) break;
    const std::string name(at, end);
    // The order matters: functions are fetched only for a name the driver lists. The loop goes on
    // after a failure so that the report names every missing extension.
    if (!ExtensionSupported(name.c_str()) || !LoadEntryPoints(name.c_str())) {
      gUnsupported += name;
      gUnsupported += ' ';
      allFound = false;
    }
    at = end;
  }
  return allFound;
}

bool ExtensionSupported(const char* name) {
  if (!gSupportedTextBuilt) BuildSupportedText();
  if (!name || !*name) return false;
  // The added space stops a name from matching the start of a longer one: "GL_ARB_texture " does
  // not occur in "GL_ARB_texture_float ".
  return gSupportedText.find(std::string(name) + ' ') != std::string::npos;
}

bool LoadEntryPoints(const char* name) {
  if (!name) return false;
  for (const KnownExtension& extension : KnownExtensions()) {
    if (std::strcmp(extension.name, name) != 0) continue;
    for (const EntryPoint& entry : extension.entryPoints) {
      *entry.slot = ThePlatform().GetProcAddress(entry.name);
      // Stops at the first missing function. Slots filled before it keep their pointers, so the
      // return value, not a single slot, tells whether the extension can be used.
      if (!*entry.slot) return false;
    }
    return true;
  }
  return false;
}

const std::string& UnsupportedExtensions() {
  return gUnsupported;
}

void ResetGLExtensions() {
  gSupportedText.clear();
  gSupportedTextBuilt = false;
  gUnsupported.clear();
  gGLEntryPoints = GLEntryPoints();
}

void MakeWindowCurrent() {
  if (ThePlatform().MakeCurrent(g_hDC, g_hRC)) return;
  std::fputs("PBuffer::MakeCurrent() failed.\n", stderr);
  EndAfterContextFailure();
}

void EndAfterContextFailure() {
  // quick_exit need not write out buffered streams, so the last log lines could be lost without
  // this flush.
  std::fflush(nullptr);
  std::quick_exit(-1);
}
