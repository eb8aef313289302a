// Draws the app mark and writes every image derived from it into a source tree:
//   kelvorin-app-mark <repository root>
// The images are committed; run tools/app_mark/regenerate after changing the drawing.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <span>
#include <vector>

#include "app_mark.hpp"
#include "icon_containers.hpp"
#include "rgba_png.hpp"

namespace fs = std::filesystem;
using namespace kelvorin::app_mark;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A failure to create the directories is not reported on its own; it surfaces as the open or write
// failure checked below. The function prints the byte count and path on success.
bool write_file(const fs::path& path, std::span<const std::uint8_t> bytes) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  file.close();
  // Checking after close also catches errors from flushing buffered data, not only from the write
  // call.
  if (!file) {
    std::fprintf(stderr, "kelvorin-app-mark: cannot write %s\n", path.c_str());
    return false;
  }
  std::printf("%7zu  %s\n", bytes.size(), path.c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kelvorin-app-mark <repository root>\n");
    return 2;
  }
  const fs::path root = argv[1];

  std::map<int, Bytes> png;
  // Each size is rendered and encoded once, and the map lets several outputs share one encoding.
  // For example, png[256] feeds the ICO, two icns elements and two PNG files.
  for (int size : {16, 32, 48, 64, 128, 256, 512, 1024}) {
    png[size] = encode_rgba_png(size, size, render_app_mark_rgba(size));
  }

  // operator[] here only finds entries that already exist, so nothing is inserted and the spans
  // into the stored vectors stay valid.
  const IconImage ico_images[] = {{16, png[16]}, {32, png[32]}, {48, png[48]}, {256, png[256]}};
  // PNG-backed elements only; the @2x types give Retina screens their own rendering.
  const IcnsElement icns_elements[] = {
      {"icp4", png[16]},  {"icp5", png[32]},   {"ic11", png[32]},  {"ic12", png[64]},
      {"ic07", png[128]}, {"ic13", png[256]},  {"ic08", png[256]}, {"ic14", png[512]},
      {"ic09", png[512]}, {"ic10", png[1024]},
  };

  // Using &= rather than && means every file is still attempted after a failure, and the exit
  // status is 1 if any write failed.
  bool ok = true;
  ok &= write_file(root / "static/splash-icon.png", png[128]);
  ok &= write_file(root / "icons/32x32.png", png[32]);
  ok &= write_file(root / "icons/128x128.png", png[128]);
  ok &= write_file(root / "icons/128x128@2x.png", png[256]);
  ok &= write_file(root / "icons/256x256.png", png[256]);
  ok &= write_file(root / "icons/icon.ico", pack_ico(ico_images));
  ok &= write_file(root / "icons/icon.icns", pack_icns(icns_elements));
  return ok ? 0 : 1;
}
