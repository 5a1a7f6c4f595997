// The GL contexts of the main window's surface and of the off-screen surfaces.
#include "platform/qt/glcontexts.h"

#include <algorithm>

#include "platform/qt/qtplatformimpl.h"

// Hands out GL surfaces and contexts as opaque handles and checks incoming handles against the
// pointers kept in impl_->gl and impl_->window before using them. For the main window the order is
// ChoosePixelFormat, which stores a format, SetPixelFormat, which creates the native surface with
// it, then CreateGLContext and MakeCurrent. Off-screen work starts with a surface, from which a
// context takes its format, optionally sharing with an existing context.
QOffscreenSurface* GLContexts::Offscreen(DeviceContextHandle dc) const {
  for (QOffscreenSurface* candidate : offscreenSurfaces)
    if (candidate == dc) return candidate;
  return nullptr;
}
QOpenGLContext* GLContexts::OffscreenContext(GLContextHandle handle) const {
  for (QOpenGLContext* candidate : offscreenContexts)
    if (candidate == handle) return candidate;
  return nullptr;
}
QOpenGLContext* GLContexts::AnyContext(GLContextHandle handle) const {
  // The null test keeps a null handle from matching while no main context exists.
  if (handle && handle == context) return context;
  return OffscreenContext(handle);
}

// There is just one format index, 1, standing for the request stored last; 0 means failure.
int QtPlatform::ChoosePixelFormat(DeviceContextHandle dc, const PixelFormatRequest& request) {
  if (!dc || dc != impl_->window.surface) return 0;
  // The default version gives a compatibility context with the legacy functions.
  QSurfaceFormat format;
  format.setRenderableType(QSurfaceFormat::OpenGL);
  format.setSwapBehavior(request.doubleBuffer ? QSurfaceFormat::DoubleBuffer
                                              : QSurfaceFormat::SingleBuffer);
  // The total is split evenly over three channels: 24 gives 8 and 30 gives 10, while anything
  // below 24 also gets 8.
  const int channelBits = request.colorBits >= 24 ? request.colorBits / 3 : 8;
  format.setRedBufferSize(channelBits);
  format.setGreenBufferSize(channelBits);
  format.setBlueBufferSize(channelBits);
  format.setDepthBufferSize(request.depthBits);
  format.setStencilBufferSize(request.stencilBits);
  format.setSwapInterval(1);
  impl_->gl.format = format;
  return 1;
}

bool QtPlatform::SetPixelFormat(DeviceContextHandle dc, int format) {
  if (!dc || dc != impl_->window.surface || format != 1) return false;
  // The format has to be set before create(), as Qt applies it when the native window is made.
  impl_->window.surface->setFormat(impl_->gl.format);
  impl_->window.surface->create();
  return impl_->window.surface->handle() != nullptr;
}

GLContextHandle QtPlatform::CreateGLContext(DeviceContextHandle dc) {
  // One main context exists at a time; a second request fails until DeleteGLContext has cleared
  // the first.
  if (!dc || dc != impl_->window.surface || impl_->gl.context) return nullptr;
  auto* context = new QOpenGLContext;
  context->setFormat(impl_->window.surface->format());
  if (!context->create()) {
    delete context;
    return nullptr;
  }
  impl_->gl.context = context;
  return context;
}

bool QtPlatform::MakeCurrent(DeviceContextHandle dc, GLContextHandle context) {
  // A null context releases whatever is current, ignores dc and succeeds even when nothing was
  // current.
  if (!context) {
    if (QOpenGLContext* current = QOpenGLContext::currentContext()) current->doneCurrent();
    return true;
  }
  // An off-screen context is accepted only with an off-screen surface, and the main context only
  // with the main surface; mixed pairs fail.
  if (QOpenGLContext* offscreen = impl_->gl.OffscreenContext(context)) {
    QOffscreenSurface* surface = impl_->gl.Offscreen(dc);
    return surface && offscreen->makeCurrent(surface);
  }
  if (context != impl_->gl.context || dc != impl_->window.surface || !impl_->window.surface)
    return false;
  return impl_->gl.context->makeCurrent(impl_->window.surface);
}

bool QtPlatform::DeleteGLContext(GLContextHandle context) {
  if (!context) return false;
  auto& contexts = impl_->gl.offscreenContexts;
  if (auto found = std::find(contexts.begin(), contexts.end(), context); found != contexts.end()) {
    delete *found;
    contexts.erase(found);
    return true;
  }
  if (context != impl_->gl.context) return false;
  delete impl_->gl.context;
  // Cleared so that CreateGLContext can make a new main context.
  impl_->gl.context = nullptr;
  return true;
}

DeviceContextHandle QtPlatform::CurrentDeviceContext() {
  QOpenGLContext* current = QOpenGLContext::currentContext();
  if (!current || !current->surface()) return nullptr;
  // QSurface is a second base class of the window and of the off-screen surface, so its address
  // can differ from the object's; the cast makes the pointers comparable.
  if (impl_->window.surface && current->surface() == static_cast<QSurface*>(impl_->window.surface))
    return impl_->window.surface;
  for (QOffscreenSurface* surface : impl_->gl.offscreenSurfaces)
    if (current->surface() == static_cast<QSurface*>(surface)) return surface;
  return nullptr;
}

GLContextHandle QtPlatform::CurrentGLContext() {
  QOpenGLContext* current = QOpenGLContext::currentContext();
  // A current context that was not created here, such as one of Qt's own, is reported as null.
  return impl_->gl.AnyContext(current);
}

DeviceContextHandle QtPlatform::CreateOffscreenSurface() {
  auto* surface = new QOffscreenSurface(
      impl_->window.mainWindow ? impl_->window.mainWindow->screen() : nullptr);
  // The main context's actual format is preferred, which helps contexts made for this surface
  // share with it; before that context exists, the stored request serves.
  surface->setFormat(impl_->gl.context ? impl_->gl.context->format() : impl_->gl.format);
  surface->create();
  if (!surface->isValid()) {
    delete surface;
    return nullptr;
  }
  impl_->gl.offscreenSurfaces.push_back(surface);
  return surface;
}

bool QtPlatform::DestroyOffscreenSurface(DeviceContextHandle dc) {
  auto& surfaces = impl_->gl.offscreenSurfaces;
  auto found = std::find(surfaces.begin(), surfaces.end(), dc);
  // Only handles from CreateOffscreenSurface are accepted. Contexts made for the surface stay
  // alive and need their own DeleteGLContext.
  if (found == surfaces.end()) return false;
  delete *found;
  surfaces.erase(found);
  return true;
}

GLContextHandle QtPlatform::CreateOffscreenGLContext(DeviceContextHandle dc,
                                                     GLContextHandle share) {
  QOffscreenSurface* surface = impl_->gl.Offscreen(dc);
  if (!surface) return nullptr;
  QOpenGLContext* shareContext = impl_->gl.AnyContext(share);
  // A null share means an independent context, but an unknown one is an error rather than a
  // silently unshared context.
  if (share && !shareContext) return nullptr;
  auto* context = new QOpenGLContext;
  context->setFormat(surface->format());
  if (shareContext) {
    context->setShareContext(shareContext);
    context->setScreen(shareContext->screen());
  }
  // create() can succeed without the sharing asked for, so that is checked separately. Both
  // setters above must come before it to take effect.
  if (!context->create() || (shareContext && !QOpenGLContext::areSharing(context, shareContext))) {
    delete context;
    return nullptr;
  }
  impl_->gl.offscreenContexts.push_back(context);
  return context;
}

void* QtPlatform::GetProcAddress(const char* name) {
  QOpenGLContext* current = QOpenGLContext::currentContext();
  if (!current || !name) return nullptr;
  // The address is looked up in the current context, so one must be current first.
  return reinterpret_cast<void*>(current->getProcAddress(name));
}

void QtPlatform::SwapBuffers(DeviceContextHandle dc) {
  if (!impl_->gl.context || dc != impl_->window.surface || !impl_->window.surface) return;
  // A hidden or minimised window has nothing to present to.
  if (!impl_->window.surface->isExposed()) return;
  impl_->gl.context->swapBuffers(impl_->window.surface);
}
