/*
 * Logs GL commands on their way from the drawing code to the GL. Each __wrap_ function appends an
 * entry to the shared gGLCalls while recording is on, then forwards its arguments unchanged to the
 * __real_ function, so drawing works the same with the log off. Entries keep the order in which
 * the commands were issued. Tests bracket the drawing with Start and Stop, then query the log by
 * name and first argument.
 */
#include "gl_calls.h"

#include <GL/gl.h>

GLCallLog gGLCalls;

int GLCallLog::Count(const std::string& name) const {
  int count = 0;
  // The comparison yields 0 or 1, so adding it counts the matches.
  for (const GLCall& call : calls) count += call.name == name;
  return count;
}

int GLCallLog::Count(const std::string& name, uint32_t a) const {
  int count = 0;
  for (const GLCall& call : calls) count += call.name == name && call.a == a;
  return count;
}

// The pointer leads into the calls vector, so it holds only until the next recorded call or Start.
// It is null when nothing matches.
const GLCall* GLCallLog::First(const std::string& name, uint32_t a) const {
  for (const GLCall& call : calls) {
    if (call.name == name && call.a == a) return &call;
  }
  return nullptr;
}

namespace {

// The reference is for filling in further fields at once: the next push_back may move the entries.
GLCall& Record(const char* name, uint32_t a, uint32_t b = 0, float value = 0) {
  gGLCalls.calls.push_back(GLCall{name, a, b, value, {}});
  return gGLCalls.calls.back();
}

}  // namespace

// The linker sends every call of the wrapped names to __wrap_<name>; __real_<name> is the GL's.
extern "C" {
void __real_glBindTexture(GLenum target, GLuint texture);
void __real_glBegin(GLenum mode);
void __real_glEnable(GLenum cap);
void __real_glDisable(GLenum cap);
void __real_glFogf(GLenum pname, GLfloat param);
void __real_glFogi(GLenum pname, GLint param);
void __real_glFogfv(GLenum pname, const GLfloat* params);
void __real_glHint(GLenum target, GLenum mode);
void __real_glPolygonMode(GLenum face, GLenum mode);
void __real_glLineWidth(GLfloat width);
void __real_glCallList(GLuint list);
void __real_glNewList(GLuint list, GLenum mode);
void __real_glPushName(GLuint name);

void __wrap_glBindTexture(GLenum target, GLuint texture) {
  if (gGLCalls.recording) Record("glBindTexture", target, texture);
  __real_glBindTexture(target, texture);
}

void __wrap_glBegin(GLenum mode) {
  if (gGLCalls.recording) {
    GLCall& call = Record("glBegin", mode);
    // The matrix has to be read before the real glBegin, because the GL allows no glGet between
    // glBegin and glEnd.
    glGetFloatv(GL_TEXTURE_MATRIX, call.textureMatrix);
  }
  __real_glBegin(mode);
}

void __wrap_glEnable(GLenum cap) {
  if (gGLCalls.recording) Record("glEnable", cap);
  __real_glEnable(cap);
}

void __wrap_glDisable(GLenum cap) {
  if (gGLCalls.recording) Record("glDisable", cap);
  __real_glDisable(cap);
}

void __wrap_glFogf(GLenum pname, GLfloat param) {
  if (gGLCalls.recording) Record("glFogf", pname, 0, param);
  __real_glFogf(pname, param);
}

void __wrap_glFogi(GLenum pname, GLint param) {
  // A negative parameter wraps to a large unsigned value; the enum values passed for fog modes are
  // unaffected.
  if (gGLCalls.recording) Record("glFogi", pname, static_cast<uint32_t>(param));
  __real_glFogi(pname, param);
}

void __wrap_glFogfv(GLenum pname, const GLfloat* params) {
  // Only the first component is kept, which for a fog colour is red.
  if (gGLCalls.recording) Record("glFogfv", pname, 0, params[0]);
  __real_glFogfv(pname, params);
}

void __wrap_glHint(GLenum target, GLenum mode) {
  if (gGLCalls.recording) Record("glHint", target, mode);
  __real_glHint(target, mode);
}

void __wrap_glPolygonMode(GLenum face, GLenum mode) {
  if (gGLCalls.recording) Record("glPolygonMode", face, mode);
  __real_glPolygonMode(face, mode);
}

void __wrap_glLineWidth(GLfloat width) {
  // There is no integer argument, so the entry has a = 0 and a lookup with First or Count must
  // pass 0.
  if (gGLCalls.recording) Record("glLineWidth", 0, 0, width);
  __real_glLineWidth(width);
}

void __wrap_glCallList(GLuint list) {
  if (gGLCalls.recording) Record("glCallList", list);
  __real_glCallList(list);
}

void __wrap_glNewList(GLuint list, GLenum mode) {
  if (gGLCalls.recording) Record("glNewList", list, mode);
  __real_glNewList(list, mode);
}

void __wrap_glPushName(GLuint name) {
  if (gGLCalls.recording) Record("glPushName", name);
  __real_glPushName(name);
}
}
