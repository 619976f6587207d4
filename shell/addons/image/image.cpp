// plugin:image|...: RGBA images kept by resource id.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include "addons.hpp"
#include "resources/resources.hpp"

namespace shell {
namespace {

// Rows follow each other without padding, four bytes a pixel, so rgba holds width * height * 4
// bytes.
struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

// Takes over the caller's reference. Null is allowed and stands for a failed decode, so callers
// can pass a loader's result straight in.
std::expected<Image, std::string> from_pixbuf(GdkPixbuf* decoded) {
  g_autoptr(GdkPixbuf) pb = decoded;
  if (!pb) return std::unexpected("the image could not be decoded");
  // Gives a new pixbuf with four channels whether or not the source had alpha; the row copy below
  // relies on that.
  g_autoptr(GdkPixbuf) with_alpha = gdk_pixbuf_add_alpha(pb, FALSE, 0, 0, 0);
  if (!with_alpha) return std::unexpected("the image could not be decoded");
  Image img{gdk_pixbuf_get_width(with_alpha), gdk_pixbuf_get_height(with_alpha), {}};
  const int stride = gdk_pixbuf_get_rowstride(with_alpha);
  const guint8* px = gdk_pixbuf_read_pixels(with_alpha);
  // A row in the pixbuf may be longer than its pixels, so the start moves by the stride while only
  // width * 4 bytes are copied.
  for (int y = 0; y < img.height; ++y)
    img.rgba.insert(img.rgba.end(), px + y * stride, px + y * stride + img.width * 4);
  return img;
}

// Elements that are not unsigned numbers become 0 instead of being skipped, so the size check in
// new_image still sees the length that was sent.
std::vector<std::uint8_t> byte_list(const ArgReader& a, const char* key) {
  std::vector<std::uint8_t> out;
  if (auto it = a.json().find(key); it != a.json().end() && it->is_array())
    for (const auto& v : *it) out.push_back(v.is_number_unsigned() ? v.get<std::uint8_t>() : 0);
  return out;
}

void keep(const Call& c, std::expected<Image, std::string> img) {
  if (!img) return c.reject(img.error());
  c.resolve(resources::add(std::move(*img)));
}

void new_image(const Call& c) {
  Image img{int(c.args.get<double>("width").value_or(0)),
            int(c.args.get<double>("height").value_or(0)), byte_list(c.args, "rgba")};
  // The signs are tested first, because a negative size would turn into a huge one in the unsigned
  // product. A 2 by 3 image needs 24 bytes.
  if (img.width <= 0 || img.height <= 0 ||
      img.rgba.size() != std::size_t(img.width) * std::size_t(img.height) * 4)
    return c.reject(c.args.invalid("rgba", "expected width * height * 4 bytes"));
  keep(c, std::move(img));
}

void from_bytes(const Call& c) {
  auto bytes = byte_list(c.args, "bytes");
  g_autoptr(GdkPixbufLoader) loader = gdk_pixbuf_loader_new();
  GdkPixbuf* pb = nullptr;
  // Closing tells whether the data was complete, so the pixbuf is taken only when both calls
  // succeed.
  if (gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr))
    pb = gdk_pixbuf_loader_get_pixbuf(loader);
  // The loader owns its pixbuf and from_pixbuf drops a reference, so one is added here. The pixbuf
  // in from_path is already the caller's own and needs none.
  keep(c, from_pixbuf(pb ? GDK_PIXBUF(g_object_ref(pb)) : nullptr));
}

void from_path(const Call& c) {
  auto path = c.args.get<std::string>("path");
  if (!path) return c.reject(c.args.missing("path"));
  keep(c, from_pixbuf(gdk_pixbuf_new_from_file(path->c_str(), nullptr)));
}

// The image of the call's `rid`, or the call answered with the error.
template <void (*Fn)(const Call&, const Image&)>
void on_image(const Call& c) {
  auto rid = c.args.get<std::uint32_t>("rid");
  const Image* img = rid ? resources::get<Image>(*rid) : nullptr;
  if (!img) return c.reject("resource id is not an image");
  Fn(c, *img);
}

void rgba(const Call& c, const Image& img) {
  c.resolve(OrderedJson(img.rgba));
}
void size(const Call& c, const Image& img) {
  c.resolve({{"width", img.width}, {"height", img.height}});
}

constexpr Command kCommands[] = {
    {"from_bytes", from_bytes}, {"from_path", from_path}, {"new", new_image},
    {"rgba", on_image<rgba>},   {"size", on_image<size>},
};

}  // namespace

std::unique_ptr<Addon> make_image_addon() {
  return std::make_unique<TableAddon>("image", kCommands);
}

}  // namespace shell
