// The OpenGL side of the scene library: a view renders into its own multisampled frame buffer on the
// library's off-screen context; the finished frame is read back once per pass.

#include "maps/globe/SceneObjects.h"

#include <QMatrix4x4>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QOpenGLShaderProgram>

#include <algorithm>
#include <cmath>

namespace zm {

namespace {

constexpr int kMaxLights = 8;

const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aTex;
layout(location = 3) in vec4 aColor;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform float uPointSize;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vTex;
out vec4 vColor;
void main() {
  vec4 world = uModel * vec4(aPos, 1.0);
  vWorld = world.xyz;
  vNormal = mat3(uModel) * aNormal;
  vTex = aTex;
  vColor = aColor;
  gl_Position = uViewProj * world;
  gl_PointSize = uPointSize;
}
)";

const char* kFragmentShader = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec2 vTex;
in vec4 vColor;
uniform bool uLit;
uniform bool uTextured;
uniform sampler2D uTexture;
uniform vec3 uAmbient;
uniform int uLightCount;
uniform int uLightType[8];     // 1 point, 2 directional, 3 spot
uniform vec3 uLightColor[8];   // colour times brightness
uniform vec3 uLightPos[8];
uniform vec3 uLightDir[8];     // direction the light travels
uniform float uLightHot[8];    // cosines of the half angles
uniform float uLightOuter[8];
out vec4 fragColor;
void main() {
  vec4 base = vColor;
  if (uTextured) base *= texture(uTexture, vTex);
  if (!uLit) { fragColor = base; return; }
  vec3 n = normalize(vNormal);
  vec3 light = uAmbient;
  for (int i = 0; i < uLightCount; ++i) {
    vec3 l;
    float k = 1.0;
    if (uLightType[i] == 2) {
      l = normalize(-uLightDir[i]);
    } else {
      l = normalize(uLightPos[i] - vWorld);
      if (uLightType[i] == 3) {
        float c = dot(-l, normalize(uLightDir[i]));
        if (c <= uLightOuter[i]) k = 0.0;
        else if (c < uLightHot[i]) k = (c - uLightOuter[i]) / max(uLightHot[i] - uLightOuter[i], 1e-5);
      }
    }
    light += uLightColor[i] * k * max(dot(n, l), 0.0);
  }
  fragColor = vec4(base.rgb * min(light, vec3(1.5)), base.a);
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
  if (vbo_) gl()->glDeleteBuffers(1, &vbo_);
  if (vao_) gl()->glDeleteVertexArrays(1, &vao_);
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
  f->glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  const auto stride = GLsizei(sizeof(Vertex));
  f->glEnableVertexAttribArray(0);
  f->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, pos)));
  f->glEnableVertexAttribArray(1);
  f->glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, normal)));
  f->glEnableVertexAttribArray(2);
  f->glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, tex)));
  f->glEnableVertexAttribArray(3);
  f->glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, color)));
  return true;
}

bool SceneRenderer::ensureTarget(int w, int h) {
  if (msaa_ && msaa_->width() == w && msaa_->height() == h) return true;
  QOpenGLFramebufferObjectFormat f;
  f.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
  f.setSamples(4);
  msaa_ = std::make_unique<QOpenGLFramebufferObject>(w, h, f);
  QOpenGLFramebufferObjectFormat plain;
  resolve_ = std::make_unique<QOpenGLFramebufferObject>(w, h, plain);
  return msaa_->isValid() && resolve_->isValid();
}

unsigned SceneRenderer::textureId(TextureObject* texture) {
  if (texture->glTexture) return texture->glTexture;
  auto* f = gl();
  const QImage rgba = texture->image.convertToFormat(QImage::Format_RGBA8888);
  f->glGenTextures(1, &texture->glTexture);
  f->glBindTexture(GL_TEXTURE_2D, texture->glTexture);
  f->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  f->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rgba.width(), rgba.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                  rgba.constBits());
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

bool SceneRenderer::begin(ViewObject& view) {
  const TQ3DrawContextData& dc = view.drawContext->data.drawContextData;
  const int w = std::max(1, int(std::lround(dc.pane.max.x - dc.pane.min.x)));
  const int h = std::max(1, int(std::lround(dc.pane.max.y - dc.pane.min.y)));
  if (w > 8192 || h > 8192 || !ensureProgram() || !ensureTarget(w, h)) return false;
  width = w;
  height = h;
  triangles = 0;
  auto* f = gl();
  msaa_->bind();
  f->glViewport(0, 0, w, h);
  const TQ3ColorARGB& c = dc.clearImageColor;
  f->glClearColor(c.r, c.g, c.b, c.a);
  f->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  f->glEnable(GL_DEPTH_TEST);
  f->glDepthFunc(GL_LEQUAL);
  f->glDisable(GL_CULL_FACE);
  f->glEnable(GL_PROGRAM_POINT_SIZE);
  f->glEnable(GL_MULTISAMPLE);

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
    for (TQ3Object o : view.lights->items) {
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

void SceneRenderer::draw(const ViewObject& view, Primitive primitive, const std::vector<Vertex>& vertices, bool lit,
                         TextureObject* texture, bool blended) {
  if (vertices.empty() || !program_) return;
  auto* f = gl();
  program_->bind();
  program_->setUniformValue("uModel", toQt(view.state.localToWorld));
  program_->setUniformValue("uViewProj", QMatrix4x4(view.viewProj).transposed());
  program_->setUniformValue("uLit", lit);
  program_->setUniformValue("uPointSize", 3.0f);
  program_->setUniformValue("uTextured", texture != nullptr);
  if (texture) {
    f->glActiveTexture(GL_TEXTURE0);
    f->glBindTexture(GL_TEXTURE_2D, textureId(texture));
  }
  if (blended) {
    f->glEnable(GL_BLEND);
    f->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    f->glDepthMask(GL_FALSE);
  }
  f->glBindVertexArray(vao_);
  f->glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  f->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(Vertex)), vertices.data(), GL_STREAM_DRAW);
  const GLenum mode = primitive == Primitive::Points      ? GL_POINTS
                      : primitive == Primitive::LineStrip ? GL_LINE_STRIP
                      : primitive == Primitive::Lines     ? GL_LINES
                                                          : GL_TRIANGLES;
  f->glDrawArrays(mode, 0, GLsizei(vertices.size()));
  if (mode == GL_TRIANGLES) triangles += long(vertices.size() / 3);
  if (blended) {
    f->glDisable(GL_BLEND);
    f->glDepthMask(GL_TRUE);
  }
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
  const QSize size = marker.texture->image.size();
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
  draw(flat, Primitive::Triangles, quad, false, marker.texture, true);
}

void SceneRenderer::end(ViewObject&) {
  auto* f = gl();
  f->glBindVertexArray(0);
  QOpenGLFramebufferObject::blitFramebuffer(resolve_.get(), msaa_.get());
  f->glFinish();
  lastFrame = resolve_->toImage(true).convertToFormat(QImage::Format_RGB888);
  lastTriangles = triangles;
  msaa_->release();
}

// ---- the rendering pass

TQ3Status Q3View_StartRendering(TQ3ViewObject view) {
  auto* v = (view && view->kind == SceneObject::Kind::View) ? static_cast<ViewObject*>(view) : nullptr;
  if (!v || v->rendering || !v->drawContext || !v->camera || q3CallFails("Q3View_StartRendering") ||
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

QImage q3ViewLastFrame(TQ3ViewObject view) {
  auto* v = (view && view->kind == SceneObject::Kind::View) ? static_cast<ViewObject*>(view) : nullptr;
  return (v && v->gl) ? v->gl->lastFrame : QImage();
}

long q3ViewTrianglesDrawn(TQ3ViewObject view) {
  auto* v = (view && view->kind == SceneObject::Kind::View) ? static_cast<ViewObject*>(view) : nullptr;
  return (v && v->gl) ? v->gl->lastTriangles : 0;
}

}  // namespace zm
