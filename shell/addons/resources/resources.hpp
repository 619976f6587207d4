#pragma once
// Objects a page holds by id (images, menus, menu items, trays), until plugin:resources|close.
#include <any>
#include <cstdint>
#include <optional>

namespace shell::resources {

std::uint32_t add(std::any value);
// The object when the id holds one of that type.
template <class T>
T* get(std::uint32_t rid);
std::any* find(std::uint32_t rid);
bool close(std::uint32_t rid);

template <class T>
T* get(std::uint32_t rid) {
  std::any* a = find(rid);
  return a ? std::any_cast<T>(a) : nullptr;
}

}  // namespace shell::resources
