// The textured spans of a polygon filled on several threads. Each destination row belongs to one
// thread, which fills that row's spans in the order they were given, so the picture is the one
// filling them one after another would make.
#pragma once

#include <cstddef>
#include <cstdint>

#include "raster/SpanFill.h"

struct QueuedSpan {
    SpanRecord record;
    SpanFill fill;
};

// A depth row every span may write into, whose contents nobody reads: each helper thread writes
// its own copy of it instead, so that two rows never write the same cells at once.
struct SharedWriteRow {
    uint32_t* cells = nullptr;
    uint32_t count = 0;
};

// Fills the spans, in order per row; the picture and depth rows are complete on return. Batches
// smaller than the threshold, or with one thread set, are filled here alone.
void FillQueuedSpans(const QueuedSpan* spans, size_t count, int64_t pixels, SharedWriteRow scratch);

// Threads that fill one batch, the calling one included. Starts as KELBOR_SPAN_THREADS asks, else
// the processor's count up to 8; 1 fills every span on the drawing thread. Answers the old count.
int SetSpanFillThreads(int threads);
int SpanFillThreads();
// Batches of fewer pixels than this are filled on the drawing thread alone: waking the helpers
// costs more than they save. Answers the old value.
int64_t SetSpanThreadThreshold(int64_t pixels);
// Batches filled by more than one thread since the start.
int64_t SpanBatchesShared();
