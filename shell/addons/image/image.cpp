// plugin:image|...: RGBA images kept by resource id.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include "addons.hpp"
#include "common/args.hpp"
#include "resources/resources.hpp"

namespace shell {
namespace {

struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

std::expected<Image, std::string> from_pixbuf(GdkPixbuf* pb) {
  if (!pb) return std::unexpected("the image could not be decoded");
  GdkPixbuf* with_alpha = gdk_pixbuf_add_alpha(pb, FALSE, 0, 0, 0);
  g_object_unref(pb);
  if (!with_alpha) return std::unexpected("the image could not be decoded");
  Image img{gdk_pixbuf_get_width(with_alpha), gdk_pixbuf_get_height(with_alpha), {}};
  const int stride = gdk_pixbuf_get_rowstride(with_alpha);
  const guint8* px = gdk_pixbuf_read_pixels(with_alpha);
  for (int y = 0; y < img.height; ++y)
    img.rgba.insert(img.rgba.end(), px + y * stride, px + y * stride + img.width * 4);
  g_object_unref(with_alpha);
  return img;
}

std::vector<std::uint8_t> byte_list(const Json& a, const char* key) {
  std::vector<std::uint8_t> out;
  if (auto it = a.find(key); it != a.end() && it->is_array())
    for (const auto& v : *it) out.push_back(v.is_number_unsigned() ? v.get<std::uint8_t>() : 0);
  return out;
}

class ImageAddon final : public Addon {
 public:
  std::string_view name() const override { return "image"; }
  bool invoke(App&, std::string_view cmd, const Invocation& call, const Permission&) override {
    const Responder& r = call.responder;
    auto keep = [&](std::expected<Image, std::string> img) {
      if (!img) return r.reject(img.error());
      r.resolve(resources::add(std::move(*img)));
    };
    if (cmd == "new") {
      Image img{int(args::number(call.args, "width").value_or(0)),
                int(args::number(call.args, "height").value_or(0)), byte_list(call.args, "rgba")};
      if (img.width <= 0 || img.height <= 0 ||
          img.rgba.size() != std::size_t(img.width) * std::size_t(img.height) * 4)
        return r.reject(args::invalid("rgba", cmd, "expected width * height * 4 bytes")), true;
      return keep(std::move(img)), true;
    }
    if (cmd == "from_bytes") {
      auto bytes = byte_list(call.args, "bytes");
      GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
      GdkPixbuf* pb = nullptr;
      if (gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), nullptr) &&
          gdk_pixbuf_loader_close(loader, nullptr))
        pb = gdk_pixbuf_loader_get_pixbuf(loader);
      if (pb) g_object_ref(pb);
      g_object_unref(loader);
      return keep(from_pixbuf(pb)), true;
    }
    if (cmd == "from_path") {
      auto path = args::str(call.args, "path");
      if (!path) return r.reject(args::missing("path", cmd)), true;
      return keep(from_pixbuf(gdk_pixbuf_new_from_file(path->c_str(), nullptr))), true;
    }
    if (cmd == "rgba" || cmd == "size") {
      auto rid = args::number(call.args, "rid");
      Image* img = rid ? resources::get<Image>(std::uint32_t(*rid)) : nullptr;
      if (!img) return r.reject("resource id is not an image"), true;
      if (cmd == "size") return r.resolve({{"width", img->width}, {"height", img->height}}), true;
      return r.resolve(OrderedJson(img->rgba)), true;
    }
    return false;
  }
};

}  // namespace

std::unique_ptr<Addon> make_image_addon() {
  return std::make_unique<ImageAddon>();
}

}  // namespace shell
