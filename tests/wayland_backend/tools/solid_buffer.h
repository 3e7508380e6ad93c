// A shared-memory buffer of one colour, which the tests' own clients show; the program ends
// where the memory cannot be had.
#pragma once

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstdlib>

inline wl_buffer* SolidBuffer(wl_shm* shm, int w, int h, std::uint32_t colour) {
  const int bytes = w * h * 4;
  const int fd = memfd_create("wisplet-test-client", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, bytes) != 0) std::exit(1);
  auto* pixels = static_cast<std::uint32_t*>(mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
  for (int i = 0; i < w * h; ++i) pixels[i] = 0xFF000000u | colour;
  munmap(pixels, bytes);
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, bytes);
  wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, w, h, w * 4, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  close(fd);
  return buffer;
}
