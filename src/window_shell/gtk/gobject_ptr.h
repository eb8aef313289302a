#pragma once

// Owning pointers for GObject and GLib values, so that every reference taken is dropped.

#include <glib-object.h>

#include <memory>

namespace kelvorin::shell::gtk {

struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object != nullptr) g_object_unref(object);
  }
};

template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Takes ownership of a new object, sinking a floating reference (widgets start floating).
template <class T>
GObjectPtr<T> adopt_sink(T* object) {
  return GObjectPtr<T>(static_cast<T*>(g_object_ref_sink(object)));
}

// Takes ownership of a reference that the caller was given (a "transfer full" result).
template <class T>
GObjectPtr<T> adopt(T* object) {
  return GObjectPtr<T>(object);
}

struct GFreeDeleter {
  void operator()(gpointer memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;

}  // namespace kelvorin::shell::gtk
