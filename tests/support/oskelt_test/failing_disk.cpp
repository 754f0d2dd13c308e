#include "oskelt_test/failing_disk.h"

#include <sqlite3.h>

#include <mutex>
#include <stdexcept>

namespace oskelt::test {

namespace {

std::atomic<bool> disk_full{false};
sqlite3_vfs* system_vfs = nullptr;

// Our file: the system VFS's own file lives right after it.
struct ShimFile {
  sqlite3_file base;
  sqlite3_file* real;
};

sqlite3_file* real_of(sqlite3_file* file) { return reinterpret_cast<ShimFile*>(file)->real; }

int shim_close(sqlite3_file* f) { return real_of(f)->pMethods->xClose(real_of(f)); }
int shim_read(sqlite3_file* f, void* out, int amount, sqlite3_int64 offset) {
  return real_of(f)->pMethods->xRead(real_of(f), out, amount, offset);
}
int shim_write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
  if (disk_full) return SQLITE_FULL;
  return real_of(f)->pMethods->xWrite(real_of(f), data, amount, offset);
}
int shim_truncate(sqlite3_file* f, sqlite3_int64 size) { return real_of(f)->pMethods->xTruncate(real_of(f), size); }
int shim_sync(sqlite3_file* f, int flags) { return real_of(f)->pMethods->xSync(real_of(f), flags); }
int shim_file_size(sqlite3_file* f, sqlite3_int64* size) { return real_of(f)->pMethods->xFileSize(real_of(f), size); }
int shim_lock(sqlite3_file* f, int level) { return real_of(f)->pMethods->xLock(real_of(f), level); }
int shim_unlock(sqlite3_file* f, int level) { return real_of(f)->pMethods->xUnlock(real_of(f), level); }
int shim_check_reserved(sqlite3_file* f, int* out) {
  return real_of(f)->pMethods->xCheckReservedLock(real_of(f), out);
}
int shim_file_control(sqlite3_file* f, int op, void* arg) {
  return real_of(f)->pMethods->xFileControl(real_of(f), op, arg);
}
int shim_sector_size(sqlite3_file* f) { return real_of(f)->pMethods->xSectorSize(real_of(f)); }
int shim_device(sqlite3_file* f) { return real_of(f)->pMethods->xDeviceCharacteristics(real_of(f)); }
int shim_shm_map(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  return real_of(f)->pMethods->xShmMap(real_of(f), region, size, extend, out);
}
int shim_shm_lock(sqlite3_file* f, int offset, int n, int flags) {
  return real_of(f)->pMethods->xShmLock(real_of(f), offset, n, flags);
}
void shim_shm_barrier(sqlite3_file* f) { real_of(f)->pMethods->xShmBarrier(real_of(f)); }
int shim_shm_unmap(sqlite3_file* f, int remove) { return real_of(f)->pMethods->xShmUnmap(real_of(f), remove); }
int shim_fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
  return real_of(f)->pMethods->xFetch(real_of(f), offset, amount, out);
}
int shim_unfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) {
  return real_of(f)->pMethods->xUnfetch(real_of(f), offset, page);
}

const sqlite3_io_methods shim_methods = {
    3,           shim_close,        shim_read,          shim_write,       shim_truncate,      shim_sync,
    shim_file_size, shim_lock,      shim_unlock,        shim_check_reserved, shim_file_control, shim_sector_size,
    shim_device, shim_shm_map,      shim_shm_lock,      shim_shm_barrier, shim_shm_unmap,     shim_fetch,
    shim_unfetch,
};

int shim_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
  auto* shim = reinterpret_cast<ShimFile*>(file);
  shim->base.pMethods = nullptr;
  shim->real = reinterpret_cast<sqlite3_file*>(shim + 1);
  const int rc = system_vfs->xOpen(system_vfs, name, shim->real, flags, out_flags);
  // The system's files all speak the third version of the methods, as ours do.
  if (rc == SQLITE_OK && shim->real->pMethods) shim->base.pMethods = &shim_methods;
  return rc;
}

sqlite3_vfs shim_vfs;

void install() {
  static std::once_flag once;
  std::call_once(once, [] {
    system_vfs = sqlite3_vfs_find(nullptr);
    if (!system_vfs) throw std::runtime_error("failing disk: no SQLite VFS");
    // The system's VFS with our files: its other operations see the same settings.
    shim_vfs = *system_vfs;
    shim_vfs.zName = "oskelt-failing-disk";
    shim_vfs.szOsFile = static_cast<int>(sizeof(ShimFile)) + system_vfs->szOsFile;
    shim_vfs.xOpen = shim_open;
    shim_vfs.pNext = nullptr;
    if (sqlite3_vfs_register(&shim_vfs, /*makeDflt=*/1) != SQLITE_OK)
      throw std::runtime_error("failing disk: cannot register the VFS");
  });
}

}  // namespace

FailingDisk::FailingDisk() {
  install();
  disk_full = false;
}

FailingDisk::~FailingDisk() { disk_full = false; }

void FailingDisk::set_full(bool full) { disk_full = full; }

}  // namespace oskelt::test
