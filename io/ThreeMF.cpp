// 3MF export; see ThreeMF.h.
#include "io/ThreeMF.h"

#include <zip.h>

#include <charconv>
#include <iostream>
#include <memory>

#include "io/AtomicFile.h"
#include "io/SurfaceMesh.h"

namespace {

// Covers the package's two part extensions, .rels and .model. A part with another extension would
// need an entry of its own here.
const char kContentTypes[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">\n"
    " <Default Extension=\"rels\" "
    "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>\n"
    " <Default Extension=\"model\" "
    "ContentType=\"application/vnd.ms-package.3dmanufacturing-3dmodel+xml\"/>\n"
    "</Types>\n";

// The target is the package's absolute path of the model, so it must stay equal to the entry name
// "3D/3dmodel.model" used in ThreeMFPackage, or a reader following the relationship finds no
// model.
const char kRelationships[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\n"
    " <Relationship Target=\"/3D/3dmodel.model\" Id=\"rel0\" "
    "Type=\"http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel\"/>\n"
    "</Relationships>\n";

// A coordinate in the shortest form that reads back as the same float.
void PutNumber(std::string& out, float v) {
  // The shortest form of a float needs about 15 characters at most, so 32 leave room.
  // std::to_chars ignores the locale, so the decimal separator stays a point, and it writes no
  // terminating zero, hence the append by range.
  char buf[32];
  out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

// Drops one reference; libzip destroys the source only when the last one goes.
struct CZipSourceFree {
  void operator()(zip_source_t* s) const { zip_source_free(s); }
};

}  // namespace

std::string ThreeMFModel(const CPrintSolid& solid) {
  // Vertices are numbered in the order of first use, so that a point of the
  // base that no wall needs is left out.
  std::vector<int> number(solid.vVertices.size(), -1);
  // The inverse of number: order[n] is the solid's index of the n-th vertex written. Triangles (5,
  // 2, 7) and (2, 5, 9) give order {5, 2, 7, 9}, and the second is written as 1, 0, 3.
  std::vector<int> order;
  for (const auto& t : solid.vTriangles)
    for (int v : t)
      if (number[v] < 0) {
        number[v] = static_cast<int>(order.size());
        order.push_back(v);
      }
  std::string xml;
  // An estimate that spares regrowth; a longer text still fits, since the string grows.
  xml.reserve(order.size() * 48 + solid.vTriangles.size() * 44 + 1024);
  xml +=
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<model unit=\"millimeter\" xml:lang=\"en-US\" "
      "xmlns=\"http://schemas.microsoft.com/3dmanufacturing/core/2015/02\">\n"
      " <metadata name=\"Application\">photorelief</metadata>\n"
      " <resources>\n"
      "  <object id=\"1\" type=\"model\" name=\"relief\">\n"
      "   <mesh>\n"
      "    <vertices>\n";
  // A vertex has no index in the file other than its position in this list, so the loop must
  // follow order exactly.
  for (int v : order) {
    const auto& p = solid.vVertices[v];
    xml += "     <vertex x=\"";
    PutNumber(xml, p[0]);
    xml += "\" y=\"";
    PutNumber(xml, p[1]);
    xml += "\" z=\"";
    PutNumber(xml, p[2]);
    xml += "\"/>\n";
  }
  xml += "    </vertices>\n    <triangles>\n";
  for (const auto& t : solid.vTriangles) {
    xml += "     <triangle v1=\"" + std::to_string(number[t[0]]) + "\" v2=\"" +
           std::to_string(number[t[1]]) + "\" v3=\"" + std::to_string(number[t[2]]) + "\"/>\n";
  }
  // The build item refers to the object by its id, so both must stay 1.
  xml +=
      "    </triangles>\n"
      "   </mesh>\n"
      "  </object>\n"
      " </resources>\n"
      " <build>\n"
      "  <item objectid=\"1\"/>\n"
      " </build>\n"
      "</model>\n";
  return xml;
}

bool ThreeMFPackage(const std::string& model, std::vector<unsigned char>& out, std::string& why) {
  zip_error_t err;
  zip_error_init(&err);
  std::unique_ptr<zip_source_t, CZipSourceFree> buffer(
      zip_source_buffer_create(nullptr, 0, 0, &err));
  if (!buffer) {
    why = std::string("the package could not be started (") + zip_error_strerror(&err) + ")";
    zip_error_fini(&err);
    return false;
  }
  // There are now two references: zip_close or zip_discard releases the archive's, and the
  // unique_ptr releases ours on every return.
  zip_source_keep(buffer.get());  // the archive's close must leave the bytes to us
  zip_t* archive = zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &err);
  if (!archive) {
    zip_source_free(buffer.get());  // the reference zip_open_from_source did not take
    why = std::string("the package could not be started (") + zip_error_strerror(&err) + ")";
    zip_error_fini(&err);
    return false;
  }
  zip_error_fini(&err);
  // The sizes leave out the literals' terminating zero, which must not end up in the XML.
  const struct {
    const char* name;
    const char* data;
    size_t size;
  } parts[] = {{"[Content_Types].xml", kContentTypes, sizeof kContentTypes - 1},
               {"_rels/.rels", kRelationships, sizeof kRelationships - 1},
               {"3D/3dmodel.model", model.data(), model.size()}};
  for (const auto& part : parts) {
    // The final 0 means libzip borrows the bytes without freeing them. They are read only in
    // zip_close, so model must stay alive and unchanged until then.
    zip_source_t* src = zip_source_buffer(archive, part.data, part.size, 0);
    if (!src || zip_file_add(archive, part.name, src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
      // zip_file_add takes over the source only on success. The message is built before
      // zip_discard because its text belongs to the archive.
      if (src) zip_source_free(src);
      why = std::string("the package could not take ") + part.name + " (" + zip_strerror(archive) +
            ")";
      zip_discard(archive);
      return false;
    }
  }
  // Compression and writing happen here. Success frees the archive handle; failure leaves it open,
  // so it has to be discarded.
  if (zip_close(archive) < 0) {
    why = std::string("the package could not be written (") + zip_strerror(archive) + ")";
    zip_discard(archive);
    return false;
  }
  zip_source_t* src = buffer.get();
  zip_stat_t st;
  if (zip_source_stat(src, &st) < 0 || !(st.valid & ZIP_STAT_SIZE) || zip_source_open(src) < 0) {
    why = "the package's bytes could not be read back";
    return false;
  }
  out.resize(st.size);
  size_t got = 0;
  // A read may return fewer bytes than asked for, so it repeats until the buffer is full. An early
  // end or an error leaves got short, which the test below catches.
  while (got < out.size()) {
    const zip_int64_t n = zip_source_read(src, out.data() + got, out.size() - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  zip_source_close(src);
  if (got != out.size()) {
    why = "the package's bytes could not be read back";
    return false;
  }
  return true;
}

bool Export3MF(CGrid& grid, const char* file, const CStlSize& size, bool force,
               std::string* error) {
  const char* who = "Export3MF";
  const std::string name = file ? file : "";
  CPrintSolid solid;
  std::string why;
  if (!BuildPrintSolid(grid, size, solid, why))
    return RefuseExport(grid, who, "3MF file", name, why, error);
  // The package is completed in memory before the output file object exists, so a refused solid or
  // a libzip failure leaves the target untouched.
  std::vector<unsigned char> package;
  if (!ThreeMFPackage(ThreeMFModel(solid), package, why))
    return RefuseExport(grid, who, "3MF file", name, why, error);
  CAtomicFile out(name, force);
  out.Write(package.data(), package.size());
  if (!CommitExport(grid, out, who, "3MF file", name, error)) return false;
  std::cout << "Export3MF\t\t" << solid.vTriangles.size() << " triangles, " << solid.dWidthMM
            << " x " << solid.dLengthMM << " x " << solid.dHeightMM << " mm" << std::endl;
  return true;
}
