// One owner per GObject: a move-only reference.
#pragma once

#include <glib-object.h>

#include <utility>

namespace zelvo::platform {

template <class T>
class gobject_ptr {
 public:
  gobject_ptr() = default;
  // Takes over a reference the caller owns.
  static gobject_ptr adopt(T* object) {
    gobject_ptr p;
    p.m_object = object;
    return p;
  }
  // Adds a reference of its own.
  static gobject_ptr ref(T* object) {
    if (object) g_object_ref(object);
    return adopt(object);
  }
  gobject_ptr(gobject_ptr&& other) noexcept : m_object{std::exchange(other.m_object, nullptr)} {}
  gobject_ptr& operator=(gobject_ptr&& other) noexcept {
    if (this != &other) {
      reset();
      m_object = std::exchange(other.m_object, nullptr);
    }
    return *this;
  }
  gobject_ptr(const gobject_ptr&) = delete;
  gobject_ptr& operator=(const gobject_ptr&) = delete;
  ~gobject_ptr() { reset(); }

  void reset() {
    if (m_object) g_object_unref(std::exchange(m_object, nullptr));
  }
  T* get() const { return m_object; }
  explicit operator bool() const { return m_object != nullptr; }

 private:
  T* m_object{nullptr};
};

}  // namespace zelvo::platform
