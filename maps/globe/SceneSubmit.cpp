// The scene library's submissions: styles, transforms and geometry handed to a view while a pass
// runs, turned into vertices for its renderer.

#include "maps/globe/SceneObjects.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>

#include <algorithm>
#include <cmath>
#include <vector>

namespace zm {

namespace {
constexpr float kTwoPi = 6.283185307179586f;
constexpr float kPi = 3.141592653589793f;
}  // namespace

// ---- submission: styles and transforms

namespace {
// The gate for all submissions: it yields the view only when the handle is a view and a pass is
// running on it. The call name serves just the fault check, which is constantly false unless
// ZM_SCENE_FAULTS is defined.
ViewObject* renderingView(TQ3ViewObject view, const char* call) {
  auto* v = as<ViewObject>(view, SceneObject::Kind::View);
  if (!v || !v->rendering || q3InjectedFault(call)) return nullptr;
  return v;
}

// With a translation by (1, 0, 0) submitted first and a scale by 2 second, the local point x = 1
// is scaled to 2 and then moved to 3. Swapping the operands would give 4.
void concat(ViewObject& v, const TQ3Matrix4x4& m) {
  // A transform submitted later applies to the geometry first.
  v.state.localToWorld = geom3d::multiply(m, v.state.localToWorld);
}
}  // namespace

TQ3Status Q3FillStyle_Submit(uint32_t fillStyle, TQ3ViewObject view) {
  // Success means that the view and the value were acceptable. RenderState has no field for the
  // fill style, so later drawing is not changed by it.
  return (renderingView(view, "Q3FillStyle_Submit") && fillStyle <= 2) ? kQ3Success : kQ3Failure;
}

TQ3Status Q3BackfacingStyle_Submit(uint32_t backfacingStyle, TQ3ViewObject view) {
  auto* v = renderingView(view, "Q3BackfacingStyle_Submit");
  if (!v || backfacingStyle > 2) return kQ3Failure;
  v->state.backfacing = backfacingStyle;
  return kQ3Success;
}

TQ3Status Q3InterpolationStyle_Submit(uint32_t interpolationStyle, TQ3ViewObject view) {
  return (renderingView(view, "Q3InterpolationStyle_Submit") && interpolationStyle <= 2) ? kQ3Success : kQ3Failure;
}

TQ3Status Q3OrientationStyle_Submit(uint32_t frontFacingDirection, TQ3ViewObject view) {
  return (renderingView(view, "Q3OrientationStyle_Submit") && frontFacingDirection <= 1) ? kQ3Success : kQ3Failure;
}

TQ3Status Q3AntiAliasStyle_Submit(const TQ3AntiAliasStyleData* data, TQ3ViewObject view) {
  return (renderingView(view, "Q3AntiAliasStyle_Submit") && data) ? kQ3Success : kQ3Failure;
}

TQ3Status Q3SubdivisionStyle_Submit(const TQ3SubdivisionStyleData* data, TQ3ViewObject view) {
  auto* v = renderingView(view, "Q3SubdivisionStyle_Submit");
  // Writing the test as !(c1 > 0) also refuses NaN, which c1 <= 0 would let through. c1 has to be
  // positive because segmentsFor divides by it in the world-space method.
  if (!v || !data || data->method > 1 || !(data->c1 > 0)) return kQ3Failure;
  v->state.subdivision = *data;
  return kQ3Success;
}

TQ3Status Q3MatrixTransform_Submit(const TQ3Matrix4x4* matrix, TQ3ViewObject view) {
  auto* v = renderingView(view, "Q3MatrixTransform_Submit");
  if (!v || !matrix) return kQ3Failure;
  concat(*v, *matrix);
  return kQ3Success;
}

TQ3Status Q3ScaleTransform_Submit(const TQ3Vector3D* scale, TQ3ViewObject view) {
  auto* v = renderingView(view, "Q3ScaleTransform_Submit");
  if (!v || !scale) return kQ3Failure;
  // Just the diagonal is written below, so this counts on a new TQ3Matrix4x4 being the identity.
  TQ3Matrix4x4 m;
  m.value[0][0] = scale->x;
  m.value[1][1] = scale->y;
  m.value[2][2] = scale->z;
  concat(*v, m);
  return kQ3Success;
}

TQ3Status Q3TranslateTransform_Submit(const TQ3Vector3D* translate, TQ3ViewObject view) {
  auto* v = renderingView(view, "Q3TranslateTransform_Submit");
  if (!v || !translate) return kQ3Failure;
  TQ3Matrix4x4 m;
  // The offset goes in the fourth row because points are treated as row vectors multiplied from
  // the left.
  m.value[3][0] = translate->x;
  m.value[3][1] = translate->y;
  m.value[3][2] = translate->z;
  concat(*v, m);
  return kQ3Success;
}

TQ3Status Q3Shader_Submit(TQ3ShaderObject shader, TQ3ViewObject view) {
  auto* v = renderingView(view, "Q3Shader_Submit");
  auto* s = as<ShaderObject>(shader, SceneObject::Kind::Shader);
  if (!v || !s) return kQ3Failure;
  // A texture shader changes the texture and leaves the illumination alone, and the other roles do
  // the reverse, so the two can be combined in either order. A texture shader that holds no
  // texture turns texturing off. The state merely borrows the pointer, so the texture must stay
  // alive while the state refers to it.
  if (s->role == ShaderObject::Role::Texture)
    v->state.texture = s->texture.get();
  else
    v->state.illumination = s->role;
  return kQ3Success;
}

// ---- submission: geometry

namespace {

using Vertex = SceneRenderer::Vertex;

Vertex vertex(const TQ3Point3D& p, const TQ3ColorRGB& c, float alpha = 1, TQ3Vector3D n = {0, 0, 1},
              float s = 0, float t = 0) {
  return {{p.x, p.y, p.z}, {n.x, n.y, n.z}, {s, t}, {c.r, c.g, c.b, alpha}};
}

TQ3Point3D add(const TQ3Point3D& p, const TQ3Vector3D& v, float k = 1) {
  return {p.x + k * v.x, p.y + k * v.y, p.z + k * v.z};
}

float len(const TQ3Vector3D& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Segments around a curve of that length under the current subdivision style.
int segmentsFor(const RenderState& s, float arcLength, int constantCount, int minimum, int maximum) {
  int n = constantCount;
  if (s.subdivision.method == kQ3SubdivisionMethodWorldSpace)
    n = int(std::ceil(arcLength / std::max(s.subdivision.c1, 1e-4f)));
  return std::clamp(n, minimum, maximum);
}

TQ3Status drawGeometry(ViewObject& v, SceneRenderer::Primitive primitive, const std::vector<Vertex>& vertices,
                       bool lit, TextureObject* texture = nullptr, bool blended = false) {
  if (!v.gl) return kQ3Failure;
  v.gl->draw(v, primitive, vertices, lit, texture, blended);
  return kQ3Success;
}

bool finite(const TQ3Point3D& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Comparison is exact, so any change, however small, counts as a new shape, and a NaN field never
// matches and forces a rebuild. The attribute sets are left out because a set can change its
// colour behind the same handle; submitEllipsoid compares the resolved colour instead.
bool sameShape(const TQ3EllipsoidData& a, const TQ3EllipsoidData& b) {
  auto eqP = [](const TQ3Point3D& p, const TQ3Point3D& q) { return p.x == q.x && p.y == q.y && p.z == q.z; };
  auto eqV = [](const TQ3Vector3D& p, const TQ3Vector3D& q) { return p.x == q.x && p.y == q.y && p.z == q.z; };
  return eqP(a.origin, b.origin) && eqV(a.orientation, b.orientation) && eqV(a.majorRadius, b.majorRadius) &&
         eqV(a.minorRadius, b.minorRadius) && a.uMin == b.uMin && a.uMax == b.uMax && a.vMin == b.vMin &&
         a.vMax == b.vMax;
}

// Whether the triangle at `first` turns counter-clockwise seen from outside (the axes of an
// ellipsoid may be given in either hand).
bool facesOutward(const std::vector<Vertex>& t, size_t first, const TQ3Point3D& origin) {
  if (first + 2 >= t.size()) return true;
  auto at = [&](size_t i) { return TQ3Vector3D{t[i].pos[0], t[i].pos[1], t[i].pos[2]}; };
  const TQ3Vector3D a = at(first), b = at(first + 1), c = at(first + 2);
  const TQ3Vector3D ab{b.x - a.x, b.y - a.y, b.z - a.z}, ac{c.x - a.x, c.y - a.y, c.z - a.z};
  const TQ3Vector3D n{ab.y * ac.z - ab.z * ac.y, ab.z * ac.x - ab.x * ac.z, ab.x * ac.y - ab.y * ac.x};
  const TQ3Vector3D out{a.x - origin.x, a.y - origin.y, a.z - origin.z};
  return n.x * out.x + n.y * out.y + n.z * out.z >= 0;
}

// Puts a retained mesh's triangles into its own GPU buffer, once per change of shape.
bool storeMesh(EllipsoidMesh& mesh, const std::vector<Vertex>& vertices) {
  auto* f = sceneContext()->extraFunctions();
  // The buffer name is made once and reused; glBufferData then replaces the old contents on each
  // change of shape.
  if (!mesh.buffer) f->glGenBuffers(1, &mesh.buffer);
  if (!mesh.buffer) return false;
  f->glBindBuffer(GL_ARRAY_BUFFER, mesh.buffer);
  f->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(Vertex)), vertices.data(), GL_STATIC_DRAW);
  mesh.vertexCount = int(vertices.size());
  return true;
}

// Draws an ellipsoid; a retained one keeps its triangles in a GPU buffer between frames.
TQ3Status submitEllipsoid(ViewObject& v, const TQ3EllipsoidData& d, EllipsoidMesh* cache = nullptr) {
  if (!finite(d.origin)) return kQ3Failure;
  // The longest axis sets the division, so a stretched ellipsoid is divided finely enough for its
  // widest curve.
  const float size = std::max({len(d.majorRadius), len(d.minorRadius), len(d.orientation)});
  // Slices run around the axis and take c2, bands run from pole to pole and take c1. The default
  // subdivision of 16 and 32 gives 16 bands of 32 slices. In the world-space method, a unit sphere
  // with c1 = 0.1 gets 63 slices and 32 bands.
  const int slices = segmentsFor(v.state, kTwoPi * size, int(v.state.subdivision.c2), 6, 720);
  const int bands = segmentsFor(v.state, kPi * size, int(v.state.subdivision.c1), 4, 360);
  const TQ3ColorRGB colour = colourOf(d.ellipsoidAttributeSet, {1, 1, 1});
  TextureObject* texture = v.state.texture;
  const bool lit = v.state.illumination == ShaderObject::Role::Phong;
  // Testing the buffer first matters, since the other cache fields describe a mesh only after one
  // was stored. Lighting and texture are not compared because they are passed to drawMesh with
  // each draw and are not baked into the vertices; the colour is, so it is compared.
  if (cache && cache->buffer && cache->slices == slices && cache->bands == bands && sameShape(cache->shape, d) &&
      cache->colour.r == colour.r && cache->colour.g == colour.g && cache->colour.b == colour.b) {
    if (!v.gl) return kQ3Failure;
    v.gl->drawMesh(v, *cache, lit, texture);
    return kQ3Success;
  }
  std::vector<Vertex> out;
  // Each cell takes two triangles of three vertices, so 32 slices by 16 bands need 3072.
  out.reserve(size_t(slices) * bands * 6);
  // Maps u to a turn around the axis and vv to the way between the poles: vv = 0 gives origin
  // minus orientation, 0.5 the widest ring, and 1 origin plus orientation. The normal points from
  // the centre to the vertex. The texture's t runs against vv, so the orientation end has t = 0.
  auto at = [&](float u, float vv) {
    const float a = kTwoPi * u, b = kPi * vv;
    const float ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    const TQ3Vector3D radial{ca * d.majorRadius.x + sa * d.minorRadius.x, ca * d.majorRadius.y + sa * d.minorRadius.y,
                             ca * d.majorRadius.z + sa * d.minorRadius.z};
    TQ3Point3D p = add(add(d.origin, d.orientation, -cb), radial, sb);
    TQ3Vector3D n = geom3d::normalize({p.x - d.origin.x, p.y - d.origin.y, p.z - d.origin.z});
    return vertex(p, colour, 1, n, u, 1 - vv);
  };
  // An empty or reversed range is taken as a full one from its minimum, so 0 to 0 becomes 0 to 1.
  const float u0 = d.uMin, u1 = d.uMax > d.uMin ? d.uMax : d.uMin + 1;
  const float v0 = d.vMin, v1 = d.vMax > d.vMin ? d.vMax : d.vMin + 1;
  for (int j = 0; j < bands; ++j)
    for (int i = 0; i < slices; ++i) {
      // The end of one cell and the start of the next come from the same expression, so neighbours
      // share exactly equal edges and no cracks open between them.
      const float ua = u0 + (u1 - u0) * i / slices, ub = u0 + (u1 - u0) * (i + 1) / slices;
      const float va = v0 + (v1 - v0) * j / bands, vb = v0 + (v1 - v0) * (j + 1) / bands;
      const Vertex a = at(ua, va), b = at(ub, va), c = at(ub, vb), e = at(ua, vb);
      // Both triangles share the diagonal from a to c and turn the same way, which lets a single
      // flag describe the whole mesh. At a pole two corners coincide and one of the triangles has
      // no area.
      out.insert(out.end(), {a, b, c, a, c, e});
    }
  // The cache fields are written after the upload succeeds, so a failed one never marks the new
  // shape as stored; control then falls through to the direct draw at the end.
  if (cache && v.gl && storeMesh(*cache, out)) {
    // Closed takes both a full turn and the full way from pole to pole; a v range of 0 to 0.5
    // leaves the mesh open.
    cache->closed = u1 - u0 >= 1 && v1 - v0 >= 1;
    // The sample comes from the middle band because a triangle at a pole may have no area and tell
    // nothing. With 16 bands of 32 slices it starts at vertex 8 * 32 * 6 = 1536.
    cache->counterClockwise = facesOutward(out, size_t(bands / 2) * slices * 6, d.origin);
    cache->slices = slices;
    cache->bands = bands;
    cache->shape = d;
    cache->colour = colour;
    v.gl->drawMesh(v, *cache, lit, texture);
    return kQ3Success;
  }
  return drawGeometry(v, SceneRenderer::Primitive::Triangles, out, lit, texture);
}

}  // namespace

TQ3Status Q3Point_Submit(const TQ3PointData* data, TQ3ViewObject view) {
  auto* v = renderingView(view, "Q3Point_Submit");
  if (!v || !data || !finite(data->point)) return kQ3Failure;
  return drawGeometry(*v, SceneRenderer::Primitive::Points,
                      {vertex(data->point, colourOf(data->pointAttributeSet, {1, 1, 1}))}, false);
}

TQ3Status Q3Line_Submit(const TQ3LineData* data, TQ3ViewObject view) {
  auto* v = renderingView(view, "Q3Line_Submit");
  if (!v || !data) return kQ3Failure;
  // Colours fall back in steps: the vertex's own set, then the line's, then white.
  const TQ3ColorRGB line = colourOf(data->lineAttributeSet, {1, 1, 1});
  return drawGeometry(*v, SceneRenderer::Primitive::Lines,
                      {vertex(data->vertices[0].point, colourOf(data->vertices[0].attributeSet, line)),
                       vertex(data->vertices[1].point, colourOf(data->vertices[1].attributeSet, line))},
                      false);
}

TQ3Status Q3PolyLine_Submit(const TQ3PolyLineData* data, TQ3ViewObject view) {
  auto* v = renderingView(view, "Q3PolyLine_Submit");
  if (!v || !data || data->numVertices < 2 || !data->vertices) return kQ3Failure;
  const TQ3ColorRGB line = colourOf(data->polyLineAttributeSet, {1, 1, 1});
  std::vector<Vertex> out;
  out.reserve(data->numVertices * 2);
  // Inner points are sent twice, once for each segment they touch, so that neighbouring segments
  // can differ in colour. Four points make three segments and six vertices. A line strip would
  // have one colour per shared point.
  for (uint32_t i = 0; i + 1 < data->numVertices; ++i) {
    // The segment array may be null, and then the line's colour stands in. A colour on the vertex
    // itself still wins over both.
    const TQ3ColorRGB seg = data->segmentAttributeSet ? colourOf(data->segmentAttributeSet[i], line) : line;
    out.push_back(vertex(data->vertices[i].point, colourOf(data->vertices[i].attributeSet, seg)));
    out.push_back(vertex(data->vertices[i + 1].point, colourOf(data->vertices[i + 1].attributeSet, seg)));
  }
  return drawGeometry(*v, SceneRenderer::Primitive::Lines, out, false);
}

TQ3Status Q3Ellipse_Submit(const TQ3EllipseData* data, TQ3ViewObject view) {
  auto* v = renderingView(view, "Q3Ellipse_Submit");
  if (!v || !data || !finite(data->origin)) return kQ3Failure;
  // The span may be negative, which draws the arc the other way round; the length estimate
  // therefore takes its absolute value.
  const float span = data->uMax - data->uMin;
  const float size = std::max(len(data->majorRadius), len(data->minorRadius));
  const int n = segmentsFor(v->state, kTwoPi * size * std::fabs(span), 64, 8, 720);
  const TQ3ColorRGB colour = colourOf(data->ellipseAttributeSet, {1, 1, 1});
  std::vector<Vertex> out;
  out.reserve(size_t(n) + 1);
  // n segments need n + 1 points, hence i <= n. On a full turn the last point lands on the first
  // and closes the curve; a span of 0.25 ends a quarter turn on.
  for (int i = 0; i <= n; ++i) {
    const float a = kTwoPi * (data->uMin + span * i / n);
    out.push_back(vertex(add(add(data->origin, data->majorRadius, std::cos(a)), data->minorRadius, std::sin(a)),
                         colour));
  }
  return drawGeometry(*v, SceneRenderer::Primitive::LineStrip, out, false);
}

TQ3Status Q3Ellipsoid_Submit(const TQ3EllipsoidData* data, TQ3ViewObject view) {
  auto* v = renderingView(view, "Q3Ellipsoid_Submit");
  if (!v || !data) return kQ3Failure;
  return submitEllipsoid(*v, *data);
}

TQ3Status Q3Cone_Submit(const TQ3ConeData* data, TQ3ViewObject view) {
  auto* v = renderingView(view, "Q3Cone_Submit");
  if (!v || !data || !finite(data->origin)) return kQ3Failure;
  // The face's colour takes precedence over the whole cone's, and white is the last resort.
  const TQ3ColorRGB colour = colourOf(data->faceAttributeSet, colourOf(data->coneAttributeSet, {1, 1, 1}));
  // The origin is the centre of the base ring and the apex lies one orientation vector away. Just
  // the side is built, as 48 triangles of 7.5 degrees each, with no disc across the base.
  const TQ3Point3D apex = add(data->origin, data->orientation);
  const int n = 48;
  std::vector<Vertex> out;
  for (int i = 0; i < n; ++i) {
    const float a = kTwoPi * i / n, b = kTwoPi * (i + 1) / n;
    const TQ3Point3D p = add(add(data->origin, data->majorRadius, std::cos(a)), data->minorRadius, std::sin(a));
    const TQ3Point3D q = add(add(data->origin, data->majorRadius, std::cos(b)), data->minorRadius, std::sin(b));
    out.insert(out.end(), {vertex(apex, colour, 0.35f), vertex(p, colour, 0.35f), vertex(q, colour, 0.35f)});
  }
  // A translucent beam: blended, without writing depth.
  return drawGeometry(*v, SceneRenderer::Primitive::Triangles, out, false, nullptr, true);
}

TQ3Status Q3DisplayGroup_Submit(TQ3GroupObject group, TQ3ViewObject view) {
  auto* v = renderingView(view, "Q3DisplayGroup_Submit");
  auto* g = as<GroupObject>(group, SceneObject::Kind::Group);
  if (!v || !g) return kQ3Failure;
  // Saving the whole state keeps transforms, shaders and styles inside the group from reaching
  // what is submitted after it. Nested groups come back here through Q3Object_Submit and push
  // their own copy, so each push needs its pop; leaving the loop early would break that.
  v->stack.push_back(v->state);
  TQ3Status status = kQ3Success;
  // A failing item does not stop the ones after it; the group draws what it can and reports
  // failure at the end.
  for (const Held<>& o : g->items)
    if (Q3Object_Submit(o.get(), view) != kQ3Success) status = kQ3Failure;
  v->state = v->stack.back();
  v->stack.pop_back();
  return status;
}

TQ3Status Q3Object_Submit(TQ3Object object, TQ3ViewObject view) {
  auto* v = renderingView(view, "Q3Object_Submit");
  if (!v || !object) return kQ3Failure;
  switch (object->kind) {
    case SceneObject::Kind::Group:
      return Q3DisplayGroup_Submit(object, view);
    case SceneObject::Kind::Ellipsoid:
    {
      auto* e = static_cast<EllipsoidObject*>(object);
      // Passing the object's own mesh lets later frames reuse its GPU buffer. Q3Ellipsoid_Submit
      // has no object to keep one in, so it builds its triangles on every call.
      return submitEllipsoid(*v, e->data, &e->mesh);
    }
    case SceneObject::Kind::PolyLine: {
      auto* p = static_cast<PolyLineObject*>(object);
      // A temporary view of the object's arrays, with nothing copied; it is valid for this call,
      // during which the vertices are turned into the renderer's own.
      TQ3PolyLineData d;
      d.numVertices = uint32_t(p->vertices.size());
      d.vertices = p->vertices.data();
      // An empty list must become null, since Q3PolyLine_Submit indexes any non-null array once
      // per segment.
      d.segmentAttributeSet = p->segmentSets.empty() ? nullptr : p->segmentSets.data();
      d.polyLineAttributeSet = p->lineSet.get();
      return Q3PolyLine_Submit(&d, view);
    }
    case SceneObject::Kind::Marker:
      if (!v->gl) return kQ3Failure;
      v->gl->drawMarker(*v, *static_cast<MarkerObject*>(object));
      return kQ3Success;
    case SceneObject::Kind::Shader:
      return Q3Shader_Submit(object, view);
    case SceneObject::Kind::Transform:
      // The matrix stays in force for the items that follow in the same group, until the group
      // restores its saved state.
      concat(*v, static_cast<TransformObject*>(object)->matrix);
      return kQ3Success;
    // Kinds that are not drawn or applied as state end here, such as lights and cameras, which the
    // view holds separately. A texture is refused too and has to come through a texture shader.
    default:
      return kQ3Failure;
  }
}

}  // namespace zm
