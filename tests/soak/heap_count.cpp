// Counts live heap blocks: replaces the global operator new and delete in the soak executable,
// or, under AddressSanitizer, hooks into the sanitizer's allocator instead.
#include "heap_count.h"

#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define WISPLET_SOAK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define WISPLET_SOAK_ASAN 1
#endif
#endif

#ifndef WISPLET_SOAK_ASAN
#include <malloc.h>
#endif

namespace wisplet::soak {
namespace {

// The allocation functions take no context, so their count can only live at namespace scope;
// the soak is single-threaded, and nothing but the functions below writes it.
std::int64_t gLiveBlocks = 0;
#ifndef WISPLET_SOAK_ASAN
// Under the address sanitizer its own count of bytes stands in for this one.
std::int64_t gLiveBytes = 0;
#endif

}  // namespace
}  // namespace wisplet::soak

#ifdef WISPLET_SOAK_ASAN

extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                             void (*free_hook)(const volatile void*));
std::size_t __sanitizer_get_current_allocated_bytes();
}

namespace wisplet::soak {
namespace {

void OnMalloc(const volatile void*, std::size_t) { ++gLiveBlocks; }
void OnFree(const volatile void*) { --gLiveBlocks; }

// Hooks installed before main, so that blocks made before and freed after are both counted.
const int kHooksInstalled = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);

}  // namespace

HeapCount CurrentHeap() {
  const auto bytes = static_cast<std::int64_t>(__sanitizer_get_current_allocated_bytes());
  return {gLiveBlocks, bytes, bytes};
}

std::string HeapCountMethod() {
  return kHooksInstalled != 0
             ? "AddressSanitizer allocation hooks (every block) and allocator statistics (bytes)"
             : "AddressSanitizer allocator statistics (bytes; hooks unavailable, blocks not counted)";
}

}  // namespace wisplet::soak

#else  // the executable's own operator new and delete

namespace wisplet::soak {
namespace {

void* Allocate(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p != nullptr) {
    ++gLiveBlocks;
    gLiveBytes += static_cast<std::int64_t>(malloc_usable_size(p));
  }
  return p;
}

void Release(void* p) {
  if (p == nullptr) return;
  --gLiveBlocks;
  gLiveBytes -= static_cast<std::int64_t>(malloc_usable_size(p));
  std::free(p);
}

}  // namespace

HeapCount CurrentHeap() {
  const struct mallinfo2 info = mallinfo2();
  return {gLiveBlocks, gLiveBytes, static_cast<std::int64_t>(info.uordblks + info.hblkhd)};
}

std::string HeapCountMethod() {
  return "replaced global operator new/delete (blocks, bytes) and malloc's bytes in use (mallinfo2)";
}

}  // namespace wisplet::soak

void* operator new(std::size_t size) {
  void* p = wisplet::soak::Allocate(size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return wisplet::soak::Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return wisplet::soak::Allocate(size);
}
void operator delete(void* p) noexcept { wisplet::soak::Release(p); }
void operator delete[](void* p) noexcept { wisplet::soak::Release(p); }
void operator delete(void* p, std::size_t) noexcept { wisplet::soak::Release(p); }
void operator delete[](void* p, std::size_t) noexcept { wisplet::soak::Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { wisplet::soak::Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { wisplet::soak::Release(p); }

#endif
