// Object geometry decoded ahead on a few threads, finished by LoadObject in the level's order.
#include <algorithm>
#include <cstdio>
#include <utility>

#include "core/core.h"
#include "geometry/geometry.h"

namespace {

// Separates decoding, which can run on several threads, from finishing, which happens when an
// object is asked for. PrepareObjects lists each block position once and decodes the list in
// chunks, each worker writing only its own range of entries. TakePreparedObject then hands a model
// out once, after FinishObject has received its mappings, tally and diffuse factor. A new
// PrepareObjects call discards whatever was left.
constexpr size_t kThreads = 4;
constexpr size_t kChunksPerThread = 8;
constexpr size_t kSmallestChunk = 8;

class PreparedObject {
 public:
  uint32_t handle = 0;
  std::unique_ptr<ObjectModel> model;  // null: not decoded (refused, or not a main block)
  uint32_t materialCount = 0;
  std::vector<MaterialMapping> mappings;
  TriangleTally tally;
};

// The prepared objects in the order of PrepareObjects' handles, and per block position the
// index of its object there plus one (0: none).
std::vector<PreparedObject> gPrepared;
std::vector<uint32_t> gPreparedAt;

// One flag per thread, so a thread that is not decoding ahead still reads false.
thread_local bool gDecodingAhead = false;

void Prepare(PreparedObject& prepared, GeometryScratch& scratch) {
  const GrfBlock* block = grf.GetBlock(prepared.handle);
  if (!block || block->type != kGrfMainBlock) return;
  scratch.Reset();
  if (!DecodeObject(scratch, grf, prepared.handle)) return;
  auto model = std::make_unique<ObjectModel>();
  model->handle = prepared.handle;
  TakeGeometry(*model, scratch, prepared.tally);
  // Set only after decoding succeeded; the early returns leave it null, which TakePreparedObject
  // answers with null.
  prepared.model = std::move(model);
  prepared.materialCount = scratch.materialCount;
  prepared.mappings = std::move(scratch.mappings);
}

void PrepareRange(size_t begin, size_t end) {
  // Lives as long as the thread, so successive chunks on it reuse the arrays.
  thread_local GeometryScratch scratch;
  gDecodingAhead = true;
  for (size_t i = begin; i < end; ++i) Prepare(gPrepared[i], scratch);
  gDecodingAhead = false;
}

}  // namespace

bool DecodingAhead() {
  return gDecodingAhead;
}

void PrepareObjects(const std::vector<uint32_t>& handles, const std::function<void()>& alongside) {
  DropPreparedObjects();
  gPreparedAt.assign(grf.blocks.size(), 0);
  gPrepared.reserve(handles.size());
  for (uint32_t handle : handles) {
    size_t position = handle & kGrfHandleMask;
    // Skips duplicates and positions outside the archive. The first handle at a position wins.
    if (position >= gPreparedAt.size() || gPreparedAt[position] != 0) continue;
    gPrepared.emplace_back().handle = handle;
    gPreparedAt[position] = static_cast<uint32_t>(gPrepared.size());
  }
  size_t count = gPrepared.size();
  // Aims at about 32 chunks but never fewer than 8 objects in each: 1000 objects give chunks of
  // 32, 100 give 13 chunks of 8. With no objects only the alongside task runs.
  size_t chunk = std::max(kSmallestChunk, count / (kThreads * kChunksPerThread) + 1);
  size_t chunks = (count + chunk - 1) / chunk;
  RunInParallel(chunks + 1, kThreads, [&](size_t k) {
    if (k == 0) {
      alongside();
      return;
    }
    // Task 0 is alongside, so chunks are shifted by one. For 100 objects task 13 covers 96 to 99,
    // cut short by the min.
    size_t begin = (k - 1) * chunk;
    PrepareRange(begin, std::min(count, begin + chunk));
  });
}

std::unique_ptr<ObjectModel> TakePreparedObject(uint32_t handle, float diffuse) {
  size_t position = handle & kGrfHandleMask;
  if (position >= gPreparedAt.size() || gPreparedAt[position] == 0) return nullptr;
  PreparedObject& prepared = gPrepared[gPreparedAt[position] - 1];
  // Different handles can share a position, so the full handle is compared. After a model has been
  // taken its pointer is null, and a second request gets null.
  if (prepared.handle != handle || !prepared.model) return nullptr;
  std::unique_ptr<ObjectModel> model = std::move(prepared.model);
  std::printf("\nLoading object '%s'", model->name.c_str());
  FinishObject(*model, prepared.materialCount, prepared.mappings, prepared.tally, diffuse);
  return model;
}

// Models that were never taken are deleted with their entries.
void DropPreparedObjects() {
  gPrepared.clear();
  gPreparedAt.clear();
}
