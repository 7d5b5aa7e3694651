// glTF export; see Gltf.h. One buffer holds, in order, the positions
// (float VEC3), the normals (float VEC3), the texture coordinates (float
// VEC2), the triangle indices (unsigned int) and the photograph's texture
// file (a JPEG photograph's own file, else a PNG), each view 4-byte aligned. A glTF vertex has one
// index for all its attributes: there is one per normal of the render mesh.
#include "io/Gltf.h"

#include <cfloat>
#include <tiny_gltf.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <sstream>
#include <vector>

#include "grid/Grid.h"
#include "io/AtomicFile.h"
#include "io/ImageFile.h"
#include "io/JpegTexture.h"
#include "io/SurfaceMesh.h"

namespace {

// Turns the render mesh and an optional photograph into a tinygltf model held in memory, then
// saves it as one binary file. Raw bytes go in through AddView, whose index feeds AddAccessor,
// whose index the primitive keeps, so the model needs its buffer before the first AddView. A
// refused mesh, picture or serialisation returns before the output file object is made.
constexpr int kArrayBuffer = 34962;         // GL_ARRAY_BUFFER
constexpr int kElementArrayBuffer = 34963;  // GL_ELEMENT_ARRAY_BUFFER
constexpr int kFloat = 5126;                // GL_FLOAT
constexpr int kUnsignedInt = 5125;          // GL_UNSIGNED_INT

// Appends bytes to the buffer as a new view; returns the view's index.
int AddView(tinygltf::Model& m, const void* data, size_t size, int target) {
  // The padding goes in before the offset is taken and belongs to no view: a buffer of 10 bytes
  // gets two zeros and the view starts at 12.
  std::vector<unsigned char>& buf = m.buffers[0].data;
  while (buf.size() % 4) buf.push_back(0);
  tinygltf::BufferView view;
  view.buffer = 0;
  view.byteOffset = buf.size();
  view.byteLength = size;
  // Zero leaves the target unset, as the picture needs: it is neither vertex nor index data.
  if (target) view.target = target;
  const auto* p = static_cast<const unsigned char*>(data);
  buf.insert(buf.end(), p, p + size);
  m.bufferViews.push_back(view);
  return static_cast<int>(m.bufferViews.size()) - 1;
}

// Describes a whole view as tightly packed elements of one type. Empty bounds stay out of the
// model; glTF requires them for POSITION.
int AddAccessor(tinygltf::Model& m, int view, int componentType, size_t count, int type,
                std::vector<double> min = {}, std::vector<double> max = {}) {
  tinygltf::Accessor a;
  a.bufferView = view;
  a.componentType = componentType;
  a.count = count;
  a.type = type;
  a.minValues = std::move(min);
  a.maxValues = std::move(max);
  m.accessors.push_back(a);
  return static_cast<int>(m.accessors.size()) - 1;
}

}  // namespace

bool ExportGLB(CGrid& grid, const char* file, const Global::CPhoto* photo, bool force,
               std::string* error, const CRenderOptions& shape) {
  const char* who = "ExportGLB";
  const std::string name = file ? file : "";
  std::string why;
  const CRenderMesh mesh = BuildRenderMesh(grid, shape);
  // The bound is FLT_MAX because the doubles are narrowed to float below, where a larger value
  // would not fit.
  if (!IsFiniteMesh(mesh, why, FLT_MAX) || !HasFaces(mesh, why))
    return RefuseExport(grid, who, "glTF file", name, why, error);
  // A mesh vertex with two normals becomes two glTF vertices with the same position and texture
  // coordinates.
  const size_t n = mesh.NormalCount();

  std::vector<float> positions(3 * n), normals(3 * n), uvs(2 * n);
  std::vector<double> lo(3, 0.0), hi(3, 0.0);
  for (size_t v = 0; v < n; ++v) {
    const double* q = &mesh.vPositions[3 * mesh.vNormalVertex[v]];
    const double* d = &mesh.vNormals[3 * v];
    // A rotation, not a mirroring, so the triangles keep their winding: (2, 3, 5) becomes (2, 5,
    // -3). The normals must take the same turn.
    const float p[3] = {float(q[0]), float(q[2]), float(-q[1])};
    const float u[3] = {float(d[0]), float(d[2]), float(-d[1])};
    for (int k = 0; k < 3; ++k) {
      positions[3 * v + k] = p[k];
      normals[3 * v + k] = u[k];
      // The first vertex seeds the bounds, else heights from 3 to 7 would give a minimum of 0.
      // They are taken from the narrowed floats, so they match the stored positions exactly.
      lo[k] = v == 0 ? p[k] : std::min(lo[k], double(p[k]));
      hi[k] = v == 0 ? p[k] : std::max(hi[k], double(p[k]));
    }
    const double* st = &mesh.vTexCoords[2 * mesh.vNormalVertex[v]];
    uvs[2 * v] = float(st[0]);
    uvs[2 * v + 1] = float(1.0 - st[1]);
  }
  // Corner normal indices serve unchanged, since output vertex v was made from normal v.
  std::vector<uint32_t> indices(mesh.vCornerNormals.begin(), mesh.vCornerNormals.end());

  tinygltf::Model m;
  m.asset.version = "2.0";
  m.asset.generator = "photorelief";
  m.buffers.resize(1);
  tinygltf::Primitive prim;
  prim.mode = TINYGLTF_MODE_TRIANGLES;
  prim.attributes["POSITION"] =
      AddAccessor(m, AddView(m, positions.data(), positions.size() * 4, kArrayBuffer), kFloat, n,
                  TINYGLTF_TYPE_VEC3, lo, hi);
  prim.attributes["NORMAL"] =
      AddAccessor(m, AddView(m, normals.data(), normals.size() * 4, kArrayBuffer), kFloat, n,
                  TINYGLTF_TYPE_VEC3);
  prim.attributes["NORMAL"] =
      AddAccessor(m, AddView(m, normals.data(), normals.size() * 4, kArrayBuffer), kFloat, n,
                  TINYGLTF_TYPE_VEC3);
  prim.attributes["TEXCOORD_0"] = AddAccessor(
      m, AddView(m, uvs.data(), uvs.size() * 4, kArrayBuffer), kFloat, n, TINYGLTF_TYPE_VEC2);
  if (!indices.empty())
    prim.indices =
        AddAccessor(m, AddView(m, indices.data(), indices.size() * 4, kElementArrayBuffer),
                    kUnsignedInt, indices.size(), TINYGLTF_TYPE_SCALAR);

  tinygltf::Material material;
  material.name = "photograph";
  material.doubleSided = true;  // the surface is open: both sides are seen
  // glTF's default metallic factor is 1, which would show the relief as metal.
  material.pbrMetallicRoughness.metallicFactor = 0.0;
  material.pbrMetallicRoughness.roughnessFactor = 1.0;
  if (photo && !photo->Empty()) {
    std::string picture;
    if (!PhotoTextureBytes(*photo, picture, why))
      return RefuseExport(grid, who, "glTF file", name, why, error);
    tinygltf::Image image;
    image.name = "photograph";
    // The type must agree with the bytes PhotoTextureBytes has just produced.
    image.mimeType = HasJpegTexture(*photo) ? "image/jpeg" : "image/png";
    image.bufferView = AddView(m, picture.data(), picture.size(), 0);
    m.images.push_back(image);
    tinygltf::Sampler sampler;
    sampler.magFilter = TINYGLTF_TEXTURE_FILTER_LINEAR;
    sampler.minFilter = TINYGLTF_TEXTURE_FILTER_LINEAR;
    // Clamping keeps linear filtering at the border from blending in the opposite edge of the
    // picture.
    sampler.wrapS = TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE;
    sampler.wrapT = TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE;
    m.samplers.push_back(sampler);
    tinygltf::Texture texture;
    texture.source = 0;
    texture.sampler = 0;
    m.textures.push_back(texture);
    material.pbrMetallicRoughness.baseColorTexture.index = 0;
  }
  m.materials.push_back(material);
  prim.material = 0;
  tinygltf::Mesh gmesh;
  gmesh.name = "relief";
  gmesh.primitives.push_back(prim);
  m.meshes.push_back(gmesh);
  tinygltf::Node node;
  node.mesh = 0;
  node.name = "relief";
  m.nodes.push_back(node);
  tinygltf::Scene scene;
  scene.nodes.push_back(0);
  m.scenes.push_back(scene);
  m.defaultScene = 0;
  // With an empty uri the buffer goes into the .glb's own binary chunk, whose length must be a
  // multiple of 4; a picture can end at any length, hence the padding.
  m.buffers[0].uri.clear();
  while (m.buffers[0].data.size() % 4) m.buffers[0].data.push_back(0);

  // Serialising to memory first means a tinygltf failure never reaches the target file, and gives
  // the byte count for the trace.
  std::ostringstream bytes;
  tinygltf::TinyGLTF writer;
  if (!writer.WriteGltfSceneToStream(&m, bytes, false, true))
    return RefuseExport(grid, who, "glTF file", name, "tinygltf could not write the model", error);
  const std::string glb = bytes.str();
  CAtomicFile out(name, force);
  out.Write(glb.data(), glb.size());
  if (!CommitExport(grid, out, who, "glTF file", name, error)) return false;
  std::cout << "ExportGLB\t\t" << n << " vertices, " << mesh.TriangleCount() << " triangles, "
            << glb.size() << " bytes" << std::endl;
  return true;
}
