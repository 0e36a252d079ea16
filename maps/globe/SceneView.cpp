// The OpenGL side of the scene library. A view with a shown window surface of its own size renders
// straight into that window; otherwise, or when a picture of the frame is wanted (snapshots, uploads,
// grabs), it renders into its own frame buffer on the library's context, copies the finished frame
// onto the window when there is one, and reads it back on the first ask.

#include "maps/globe/SceneObjects.h"

#include <QMatrix4x4>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QOpenGLShaderProgram>
#include <QWindow>

#include <algorithm>
#include <cstring>
#include <cmath>

namespace zm {

namespace {

constexpr int kMaxLights = 8;

// Lighting is worked out per vertex and interpolated (the interactive renderer's shading): per
// fragment, the light loop costs a software rasteriser several times the rest of the frame.
const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aTex;
layout(location = 3) in vec4 aColor;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform float uPointSize;
uniform bool uLit;
uniform vec3 uAmbient;
uniform int uLightCount;
uniform int uLightType[8];     // 1 point, 2 directional, 3 spot
uniform vec3 uLightColor[8];   // colour times brightness
uniform vec3 uLightPos[8];
uniform vec3 uLightDir[8];     // direction the light travels
uniform float uLightHot[8];    // cosines of the half angles
uniform float uLightOuter[8];
out vec2 vTex;
out vec4 vColor;
out vec3 vLight;
void main() {
  vec4 world = uModel * vec4(aPos, 1.0);
  vTex = aTex;
  vColor = aColor;
  gl_Position = uViewProj * world;
  gl_PointSize = uPointSize;
  if (!uLit) { vLight = vec3(1.0); return; }
  vec3 n = normalize(mat3(uModel) * aNormal);
  vec3 light = uAmbient;
  for (int i = 0; i < uLightCount; ++i) {
    vec3 l;
    float k = 1.0;
    if (uLightType[i] == 2) {
      l = normalize(-uLightDir[i]);
    } else {
      l = normalize(uLightPos[i] - world.xyz);
      if (uLightType[i] == 3) {
        float c = dot(-l, normalize(uLightDir[i]));
        if (c <= uLightOuter[i]) k = 0.0;
        else if (c < uLightHot[i]) k = (c - uLightOuter[i]) / max(uLightHot[i] - uLightOuter[i], 1e-5);
      }
    }
    light += uLightColor[i] * k * max(dot(n, l), 0.0);
  }
  vLight = min(light, vec3(1.5));
}
)";

const char* kFragmentShader = R"(#version 330 core
in vec2 vTex;
in vec4 vColor;
in vec3 vLight;
uniform bool uTextured;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
  vec4 base = vColor;
  if (uTextured) base *= texture(uTexture, vTex);
  fragColor = vec4(base.rgb * vLight, base.a);
}
)";

QMatrix4x4 toQt(const TQ3Matrix4x4& m) {
  // Row vectors here, column vectors in OpenGL: the same numbers read transposed.
  QMatrix4x4 q;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) q(c, r) = m.value[r][c];
  return q;
}

QVector3D qv(const TQ3Point3D& p) { return {p.x, p.y, p.z}; }
QVector3D qv(const TQ3Vector3D& p) { return {p.x, p.y, p.z}; }

QOpenGLExtraFunctions* gl() { return sceneContext()->extraFunctions(); }

}  // namespace

SceneRenderer::SceneRenderer() = default;

SceneRenderer::~SceneRenderer() {
  if (!sceneContext()) return;  // the context has gone at exit, and its buffers with it
  if (vbo_) gl()->glDeleteBuffers(1, &vbo_);
  if (vao_) gl()->glDeleteVertexArrays(1, &vao_);
}

namespace {
// Points the vertex attributes at a buffer of Vertex records.
void pointAttributes(QOpenGLExtraFunctions* f, unsigned buffer) {
  using Vertex = SceneRenderer::Vertex;
  f->glBindBuffer(GL_ARRAY_BUFFER, buffer);
  const auto stride = GLsizei(sizeof(Vertex));
  f->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, pos)));
  f->glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, normal)));
  f->glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, tex)));
  f->glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, color)));
}
}  // namespace

EllipsoidMesh::~EllipsoidMesh() {
  if (buffer && makeSceneContextCurrent()) gl()->glDeleteBuffers(1, &buffer);
}

bool SceneRenderer::ensureProgram() {
  if (program_) return true;
  auto p = std::make_unique<QOpenGLShaderProgram>();
  if (!p->addShaderFromSourceCode(QOpenGLShader::Vertex, kVertexShader) ||
      !p->addShaderFromSourceCode(QOpenGLShader::Fragment, kFragmentShader) || !p->link())
    return false;
  program_ = std::move(p);
  auto* f = gl();
  f->glGenVertexArrays(1, &vao_);
  f->glGenBuffers(1, &vbo_);
  f->glBindVertexArray(vao_);
  for (GLuint i = 0; i < 4; ++i) f->glEnableVertexAttribArray(i);
  pointAttributes(f, vbo_);
  return true;
}

bool SceneRenderer::ensureTarget(int w, int h) {
  if (target_ && target_->width() == w && target_->height() == h) return true;
  // One sample per pixel: on a software rasteriser multisampling costs more than the rest of the
  // frame together; lines are smoothed on their own instead.
  QOpenGLFramebufferObjectFormat f;
  f.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
  target_ = std::make_unique<QOpenGLFramebufferObject>(w, h, f);
  lastFrame_ = QImage();
  frameRead_ = true;
  return target_->isValid();
}

unsigned SceneRenderer::textureId(TextureObject* texture) {
  if (texture->glTexture) return texture->glTexture;
  auto* f = gl();
  // Converted in place and stored once with all its levels: the picture is the largest thing the
  // globe holds, and a copy of it, or a second allocation of its levels, would each add its size to
  // the program's peak.
  QImage& rgba = texture->image;
  rgba.convertTo(QImage::Format_RGBA8888);
  const int w = std::max(1, rgba.width()), h = std::max(1, rgba.height());
  int levels = 1;
  if (texture->mipmapped)
    for (int side = std::max(w, h); side > 1; side /= 2) ++levels;
  f->glGenTextures(1, &texture->glTexture);
  f->glBindTexture(GL_TEXTURE_2D, texture->glTexture);
  f->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  const QOpenGLContext* context = QOpenGLContext::currentContext();
  const bool storage =
      context->format().version() >= qMakePair(4, 2) || context->hasExtension("GL_ARB_texture_storage");
  if (storage && !rgba.isNull()) {
    f->glTexStorage2D(GL_TEXTURE_2D, levels, GL_RGBA8, w, h);
    f->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.constBits());
  } else {
    f->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rgba.width(), rgba.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                    rgba.isNull() ? nullptr : rgba.constBits());
  }
  texture->image = QImage();
  if (texture->mipmapped) {
    f->glGenerateMipmap(GL_TEXTURE_2D);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  } else {
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  }
  f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return texture->glTexture;
}

// Makes the view's window the drawing target when it is shown at the pane's size: the frame then
// reaches the screen with no copy at all, which on a software rasteriser is most of a frame's cost.
bool SceneRenderer::bindWindow(ViewObject& view, int w, int h) {
  QWindow* window = view.drawContext ? view.drawContext->surface.data() : nullptr;
  if (!window || !window->isExposed() || window->surfaceType() != QSurface::OpenGLSurface) return false;
  const qreal dpr = window->devicePixelRatio();
  if (int(std::lround(window->width() * dpr)) != w || int(std::lround(window->height() * dpr)) != h) return false;
  QOpenGLContext* context = sceneContext();
  if (!context->makeCurrent(window)) {
    parkSceneContext();
    return false;
  }
  gl()->glBindFramebuffer(GL_FRAMEBUFFER, context->defaultFramebufferObject());
  direct_ = window;
  return true;
}

bool SceneRenderer::begin(ViewObject& view) {
  const TQ3DrawContextData& dc = view.drawContext->data.drawContextData;
  const int w = std::max(1, int(std::lround(dc.pane.max.x - dc.pane.min.x)));
  const int h = std::max(1, int(std::lround(dc.pane.max.y - dc.pane.min.y)));
  if (w > 8192 || h > 8192 || !ensureProgram()) return false;
  direct_ = nullptr;
  const bool capture = captureNext_;
  captureNext_ = false;
  if (capture || !bindWindow(view, w, h)) {
    if (!ensureTarget(w, h)) return false;
    target_->bind();
  }
  width = w;
  height = h;
  triangles = 0;
  auto* f = gl();
  f->glViewport(0, 0, w, h);
  const TQ3ColorARGB& c = dc.clearImageColor;
  f->glClearColor(c.r, c.g, c.b, c.a);
  f->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  f->glEnable(GL_DEPTH_TEST);
  f->glDepthFunc(GL_LEQUAL);
  f->glDisable(GL_CULL_FACE);
  f->glEnable(GL_PROGRAM_POINT_SIZE);
  f->glEnable(GL_LINE_SMOOTH);
  f->glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);

  // Camera.
  QMatrix4x4 projection, look;
  if (view.camera) {
    const auto& cam = view.camera->data;
    const auto& pl = cam.cameraData.placement;
    const float aspect = cam.aspectRatioXToY > 0 ? cam.aspectRatioXToY : float(w) / float(h);
    float fovY = cam.fov * 180.0f / float(M_PI);
    if (aspect < 1) fovY = 2 * std::atan(std::tan(cam.fov / 2) / aspect) * 180.0f / float(M_PI);
    projection.perspective(fovY, aspect, std::max(cam.cameraData.range.hither, 1e-4f),
                           std::max(cam.cameraData.range.yon, cam.cameraData.range.hither * 2));
    look.lookAt(qv(pl.cameraLocation), qv(pl.pointOfInterest), qv(pl.upVector));
  }
  const QMatrix4x4 vp = projection * look;
  std::copy(vp.constData(), vp.constData() + 16, view.viewProj);

  // Lights.
  program_->bind();
  QVector3D ambient(0, 0, 0);
  int n = 0;
  GLint types[kMaxLights] = {};
  QVector3D colours[kMaxLights], positions[kMaxLights], directions[kMaxLights];
  GLfloat hot[kMaxLights] = {}, outer[kMaxLights] = {};
  if (view.lights)
    for (const Held<>& held : view.lights->items) {
      const TQ3Object o = held.get();
      if (o->kind != SceneObject::Kind::Light) continue;
      const auto& d = static_cast<LightObject*>(o)->spot;
      if (!d.lightData.isOn) continue;
      const QVector3D colour = QVector3D(d.lightData.color.r, d.lightData.color.g, d.lightData.color.b) *
                               d.lightData.brightness;
      if (o->type == kQ3LightTypeAmbient) {
        ambient += colour;
        continue;
      }
      if (n == kMaxLights) continue;
      types[n] = o->type == kQ3LightTypePoint ? 1 : o->type == kQ3LightTypeDirectional ? 2 : 3;
      colours[n] = colour;
      positions[n] = qv(d.location);
      directions[n] = qv(d.direction);
      hot[n] = std::cos(d.hotAngle / 2);
      outer[n] = std::cos(d.outerAngle / 2);
      ++n;
    }
  program_->setUniformValue("uAmbient", ambient);
  program_->setUniformValue("uLightCount", n);
  program_->setUniformValueArray("uLightType", types, kMaxLights);
  program_->setUniformValueArray("uLightColor", colours, kMaxLights);
  program_->setUniformValueArray("uLightPos", positions, kMaxLights);
  program_->setUniformValueArray("uLightDir", directions, kMaxLights);
  program_->setUniformValueArray("uLightHot", hot, kMaxLights, 1);
  program_->setUniformValueArray("uLightOuter", outer, kMaxLights, 1);
  program_->setUniformValue("uTexture", 0);
  return true;
}

void SceneRenderer::setUniforms(const ViewObject& view, bool lit, TextureObject* texture) {
  program_->bind();
  program_->setUniformValue("uModel", toQt(view.state.localToWorld));
  program_->setUniformValue("uViewProj", QMatrix4x4(view.viewProj).transposed());
  program_->setUniformValue("uLit", lit);
  program_->setUniformValue("uPointSize", 3.0f);
  program_->setUniformValue("uTextured", texture != nullptr);
  if (texture) {
    gl()->glActiveTexture(GL_TEXTURE0);
    gl()->glBindTexture(GL_TEXTURE_2D, textureId(texture));
  }
}

void SceneRenderer::drawBound(Primitive primitive, int count, bool blended) {
  auto* f = gl();
  const GLenum mode = primitive == Primitive::Points      ? GL_POINTS
                      : primitive == Primitive::LineStrip ? GL_LINE_STRIP
                      : primitive == Primitive::Lines     ? GL_LINES
                                                          : GL_TRIANGLES;
  // Smoothed lines need blending for their soft edges.
  const bool blend = blended || mode == GL_LINES || mode == GL_LINE_STRIP;
  if (blend) {
    f->glEnable(GL_BLEND);
    f->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }
  if (blended) f->glDepthMask(GL_FALSE);
  f->glDrawArrays(mode, 0, GLsizei(count));
  if (mode == GL_TRIANGLES) triangles += long(count / 3);
  if (blend) f->glDisable(GL_BLEND);
  if (blended) f->glDepthMask(GL_TRUE);
}

void SceneRenderer::draw(const ViewObject& view, Primitive primitive, const std::vector<Vertex>& vertices, bool lit,
                         TextureObject* texture, bool blended) {
  if (vertices.empty() || !program_) return;
  // Plain lines under one transform are gathered and drawn together: a frame holds hundreds of
  // short boundary and circle lines, and each draw of its own costs the rasteriser far more than
  // its pixels.
  const bool plainLines = (primitive == Primitive::Lines || primitive == Primitive::LineStrip) && !lit && !texture &&
                          !blended;
  if (plainLines) {
    if (!pendingLines_.empty() && std::memcmp(&pendingModel_, &view.state.localToWorld, sizeof pendingModel_) != 0)
      flushLines(view);
    pendingModel_ = view.state.localToWorld;
    std::copy(view.viewProj, view.viewProj + 16, pendingViewProj_);
    if (primitive == Primitive::Lines) {
      pendingLines_.insert(pendingLines_.end(), vertices.begin(), vertices.end() - (vertices.size() % 2));
    } else {
      for (size_t i = 0; i + 1 < vertices.size(); ++i) {
        pendingLines_.push_back(vertices[i]);
        pendingLines_.push_back(vertices[i + 1]);
      }
    }
    return;
  }
  flushLines(view);
  upload(view, primitive, vertices, lit, texture, blended);
}

void SceneRenderer::flushLines(const ViewObject& view) {
  if (pendingLines_.empty()) return;
  ViewObject batch;
  batch.state.localToWorld = pendingModel_;
  std::copy(pendingViewProj_, pendingViewProj_ + 16, batch.viewProj);
  std::vector<Vertex> lines;
  lines.swap(pendingLines_);
  upload(batch, Primitive::Lines, lines, false, nullptr, false);
  (void)view;
}

void SceneRenderer::upload(const ViewObject& view, Primitive primitive, const std::vector<Vertex>& vertices, bool lit,
                           TextureObject* texture, bool blended) {
  auto* f = gl();
  setUniforms(view, lit, texture);
  f->glBindVertexArray(vao_);
  pointAttributes(f, vbo_);
  // A fresh store each time: the driver need not wait for draws still reading the previous one.
  f->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(Vertex)), vertices.data(), GL_STREAM_DRAW);
  drawBound(primitive, int(vertices.size()), blended);
}

void SceneRenderer::drawMesh(const ViewObject& view, const EllipsoidMesh& mesh, bool lit, TextureObject* texture) {
  if (!mesh.buffer || mesh.vertexCount == 0 || !program_) return;
  flushLines(view);
  auto* f = gl();
  setUniforms(view, lit, texture);
  f->glBindVertexArray(vao_);
  pointAttributes(f, mesh.buffer);
  // A closed surface seen from outside: its far side is hidden anyway, so it is not drawn at all.
  if (mesh.closed) {
    f->glEnable(GL_CULL_FACE);
    f->glFrontFace(mesh.counterClockwise ? GL_CCW : GL_CW);
    f->glCullFace(GL_BACK);
  }
  drawBound(Primitive::Triangles, mesh.vertexCount, false);
  f->glDisable(GL_CULL_FACE);
}

void SceneRenderer::drawMarker(const ViewObject& view, const MarkerObject& marker) {
  if (!marker.texture || !program_ || width == 0) return;
  const QMatrix4x4 vp = QMatrix4x4(view.viewProj).transposed();
  const QVector4D world = toQt(view.state.localToWorld) * QVector4D(qv(marker.position), 1);
  const QVector4D clip = vp * world;
  if (clip.w() <= 0) return;
  const float nx = clip.x() / clip.w(), ny = clip.y() / clip.w(), nz = clip.z() / clip.w();
  // Top-left corner in pixels (y down), then back to normalised device coordinates.
  const float px = (nx + 1) / 2 * width + marker.xOffset, py = (1 - ny) / 2 * height + marker.yOffset;
  const QSize size = marker.texture->size;
  auto ndc = [&](float x, float y) { return TQ3Point3D{2 * x / width - 1, 1 - 2 * y / height, nz}; };
  const TQ3Point3D a = ndc(px, py), b = ndc(px + size.width(), py), c = ndc(px + size.width(), py + size.height()),
                   d = ndc(px, py + size.height());
  auto v = [](const TQ3Point3D& p, float s, float t) {
    return Vertex{{p.x, p.y, p.z}, {0, 0, 1}, {s, t}, {1, 1, 1, 1}};
  };
  const std::vector<Vertex> quad{v(a, 0, 0), v(b, 1, 0), v(c, 1, 1), v(a, 0, 0), v(c, 1, 1), v(d, 0, 1)};
  ViewObject flat;
  flat.state.localToWorld = geom3d::identity();
  QMatrix4x4 identity;
  std::copy(identity.constData(), identity.constData() + 16, flat.viewProj);
  draw(flat, Primitive::Triangles, quad, false, marker.texture.get(), true);
}

void SceneRenderer::end(ViewObject& view) {
  flushLines(view);
  auto* f = gl();
  f->glBindVertexArray(0);
  lastTriangles = triangles;
  if (direct_) {
    // No picture of this frame is kept: one that is wanted is drawn off screen (captureNextFrame).
    lastFrame_ = QImage();
    frameRead_ = true;
    // The context stays current on the window until the next pass: moving it to another surface
    // and back costs the software rasteriser new window buffers, several times a whole frame. A
    // window that goes releases the context itself.
    sceneContext()->swapBuffers(direct_);
    direct_ = nullptr;
    return;
  }
  frameRead_ = false;
  target_->release();
  present(view);
}

void SceneRenderer::present(ViewObject& view) {
  QWindow* window = view.drawContext ? view.drawContext->surface.data() : nullptr;
  if (!window || !window->isExposed() || window->surfaceType() != QSurface::OpenGLSurface) {
    gl()->glFlush();
    return;
  }
  QOpenGLContext* context = sceneContext();
  if (!context->makeCurrent(window)) {
    parkSceneContext();
    return;
  }
  // The same context on another surface: the frame buffer is still ours to copy from.
  const qreal dpr = window->devicePixelRatio();
  const int w = int(std::lround(window->width() * dpr)), h = int(std::lround(window->height() * dpr));
  auto* f = gl();
  f->glBindFramebuffer(GL_READ_FRAMEBUFFER, target_->handle());
  f->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, context->defaultFramebufferObject());
  f->glBlitFramebuffer(0, 0, width, height, 0, 0, w, h, GL_COLOR_BUFFER_BIT, w == width && h == height ? GL_NEAREST : GL_LINEAR);
  f->glBindFramebuffer(GL_FRAMEBUFFER, 0);
  context->swapBuffers(window);
}

QImage SceneRenderer::lastFrame() {
  if (!frameRead_ && target_ && makeSceneContextCurrent()) {
    lastFrame_ = target_->toImage(true).convertToFormat(QImage::Format_RGB888);
    frameRead_ = true;
  }
  return lastFrame_;
}

// ---- the rendering pass

TQ3Status Q3View_StartRendering(TQ3ViewObject view) {
  auto* v = (view && view->kind == SceneObject::Kind::View) ? static_cast<ViewObject*>(view) : nullptr;
  if (!v || v->rendering || !v->drawContext || !v->camera || q3InjectedFault("Q3View_StartRendering") ||
      !makeSceneContextCurrent())
    return kQ3Failure;
  if (!v->gl) v->gl = std::make_unique<SceneRenderer>();
  v->state = RenderState{};
  v->stack.clear();
  if (!v->gl->begin(*v)) return kQ3Failure;
  v->rendering = true;
  return kQ3Success;
}

TQ3ViewStatus Q3View_EndRendering(TQ3ViewObject view) {
  auto* v = (view && view->kind == SceneObject::Kind::View) ? static_cast<ViewObject*>(view) : nullptr;
  if (!v || !v->rendering) return kQ3ViewStatusError;
  v->rendering = false;
  if (!makeSceneContextCurrent()) return kQ3ViewStatusError;
  v->gl->end(*v);
  return kQ3ViewStatusDone;
}

TQ3Status q3ViewCaptureNextFrame(TQ3ViewObject view) {
  auto* v = (view && view->kind == SceneObject::Kind::View) ? static_cast<ViewObject*>(view) : nullptr;
  if (!v) return kQ3Failure;
  if (!v->gl) v->gl = std::make_unique<SceneRenderer>();
  v->gl->captureNextFrame();
  return kQ3Success;
}

QImage q3ViewLastFrame(TQ3ViewObject view) {
  auto* v = (view && view->kind == SceneObject::Kind::View) ? static_cast<ViewObject*>(view) : nullptr;
  return (v && v->gl) ? v->gl->lastFrame() : QImage();
}

long q3ViewTrianglesDrawn(TQ3ViewObject view) {
  auto* v = (view && view->kind == SceneObject::Kind::View) ? static_cast<ViewObject*>(view) : nullptr;
  return (v && v->gl) ? v->gl->lastTriangles : 0;
}

}  // namespace zm
