/*
 * Implements the host-side VST3 objects that a plug-in calls through C-style interface pointers:
 * the host application, an in-memory byte stream, a list of parameter-change queues, and an
 * attribute list that only serves strings. Each object embeds a face holding a vtable pointer and
 * a back-pointer to its owner. The static Calls structs supply constexpr vtables whose functions
 * cast the received interface pointer back to that face and work on the owner's fields. Query
 * hands back the same pointer for FUnknown or the object's single interface, and reference
 * counting never changes anything, so lifetime follows the C++ objects.
 */
#include "host/host_objects.h"

#include <algorithm>
#include <cstring>

#include "platform/vst3/string128.h"

namespace vardel::host {

namespace {
// Host objects are owned by C++ scope, not by their reference count.
uint32_t V3_API NoRef(void*) { return 1; }
}  // namespace

// --- HostApplication ---------------------------------------------------------------------------

struct HostApplicationCalls {
  // The pointer a plug-in holds is the address of face_, and the face stores its owner, so this
  // cast recovers the HostApplication.
  static HostApplication* Self(void* self) { return static_cast<HostApplication::Face*>(self)->owner; }
  static v3_result V3_API Query(void* self, const v3_tuid iid, void** obj) {
    if (obj == nullptr) return vst3::kResultInvalidArg;
    if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_host_application_iid)) {
      *obj = self;
      return vst3::kResultOk;
    }
    *obj = nullptr;
    return vst3::kResultNoInterface;
  }
  static v3_result V3_API GetName(void* self, v3_str_128 name) {
    vst3::Utf8ToUtf16(Self(self)->name_, name, vst3::kString128Units);
    return vst3::kResultOk;
  }
  // Creates nothing, but clears obj so the caller cannot read a stale pointer.
  static v3_result V3_API CreateInstance(void*, v3_tuid, v3_tuid, void** obj) {
    if (obj != nullptr) *obj = nullptr;
    return vst3::kResultNotImplemented;
  }
  // The FUnknown slots come first and the interface slots follow; the order must match the C
  // struct layout the plug-in calls through.
  static constexpr v3_host_application_cpp kVtbl{{Query, NoRef, NoRef}, {GetName, CreateInstance}};
};

// The face records this object's address, so pointers handed to a plug-in are only valid while the
// object lives at that address.
HostApplication::HostApplication(std::string name) : face_{&HostApplicationCalls::kVtbl, this}, name_(std::move(name)) {}

// --- MemoryStream ------------------------------------------------------------------------------

struct BStreamVtbl : v3_funknown {
  v3_bstream stream;
};

struct MemoryStreamCalls {
  static MemoryStream* Self(void* self) { return static_cast<MemoryStream::Face*>(self)->owner; }
  static v3_result V3_API Query(void* self, const v3_tuid iid, void** obj) {
    if (obj == nullptr) return vst3::kResultInvalidArg;
    if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_bstream_iid)) {
      *obj = self;
      return vst3::kResultOk;
    }
    *obj = nullptr;
    return vst3::kResultNoInterface;
  }
  // Caps each transfer at maxTransfer_ when it is positive; zero or below means no cap. With
  // maxTransfer_ 4 and n 10 the result is 4.
  static int32_t Limit(MemoryStream* s, int32_t n) { return s->maxTransfer_ > 0 ? std::min(n, s->maxTransfer_) : n; }
  static v3_result V3_API Read(void* self, void* buffer, int32_t n, int32_t* done) {
    MemoryStream* s = Self(self);
    if (buffer == nullptr || n < 0) return vst3::kResultInvalidArg;
    // Clamped to 0 because Seek may leave position_ past the end; with size 10 and position 12,
    // nothing is read.
    const int64_t left = std::max<int64_t>(0, static_cast<int64_t>(s->bytes_.size()) - s->position_);
    // With size 10, position 6, n 8 and no cap, count is 4; done then reports 4 and the call still
    // returns kResultOk, so a short read signals the end.
    const auto count = static_cast<int32_t>(std::min<int64_t>(Limit(s, n), left));
    if (count > 0) std::memcpy(buffer, s->bytes_.data() + s->position_, static_cast<std::size_t>(count));
    s->position_ += count;
    if (done != nullptr) *done = count;
    return vst3::kResultOk;
  }
  static v3_result V3_API Write(void* self, void* buffer, int32_t n, int32_t* done) {
    MemoryStream* s = Self(self);
    if (buffer == nullptr || n < 0) return vst3::kResultInvalidArg;
    const int32_t count = Limit(s, n);
    // Writing after seeking past the end grows the vector and zero-fills the gap: with size 4,
    // position 6 and count 2, the size becomes 8 and bytes 4 and 5 are 0.
    const auto end = static_cast<std::size_t>(s->position_) + static_cast<std::size_t>(count);
    if (s->bytes_.size() < end) s->bytes_.resize(end);
    std::memcpy(s->bytes_.data() + s->position_, buffer, static_cast<std::size_t>(count));
    s->position_ += count;
    if (done != nullptr) *done = count;
    return vst3::kResultOk;
  }
  // Positions past the end are accepted; a negative result is rejected without moving. With size
  // 10, V3_SEEK_END and pos -3, the position becomes 7.
  static v3_result V3_API Seek(void* self, int64_t pos, int32_t mode, int64_t* result) {
    MemoryStream* s = Self(self);
    int64_t base = 0;
    if (mode == V3_SEEK_CUR) base = s->position_;
    else if (mode == V3_SEEK_END) base = static_cast<int64_t>(s->bytes_.size());
    else if (mode != V3_SEEK_SET) return vst3::kResultInvalidArg;
    if (base + pos < 0) return vst3::kResultInvalidArg;
    s->position_ = base + pos;
    if (result != nullptr) *result = s->position_;
    return vst3::kResultOk;
  }
  static v3_result V3_API Tell(void* self, int64_t* pos) {
    if (pos == nullptr) return vst3::kResultInvalidArg;
    *pos = Self(self)->position_;
    return vst3::kResultOk;
  }
  static constexpr BStreamVtbl kVtbl{{Query, NoRef, NoRef}, {Read, Write, Seek, Tell}};
};

MemoryStream::MemoryStream(std::vector<uint8_t> bytes, int32_t maxTransfer)
    : face_{&MemoryStreamCalls::kVtbl, this}, bytes_(std::move(bytes)), maxTransfer_(maxTransfer) {}

// --- ParameterChanges --------------------------------------------------------------------------

struct ParameterChangesCalls {
  using Queue = ParameterChanges::Queue;
  static ParameterChanges* Self(void* self) { return static_cast<ParameterChanges::Face*>(self)->owner; }
  // Data and AddData hand out a Queue's own address as the queue interface pointer, so the cast
  // goes straight to the Queue rather than through a face.
  static Queue* AsQueue(void* self) { return static_cast<Queue*>(self); }

  static v3_result V3_API QueryChanges(void* self, const v3_tuid iid, void** obj) {
    if (obj == nullptr) return vst3::kResultInvalidArg;
    if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_param_changes_iid)) {
      *obj = self;
      return vst3::kResultOk;
    }
    *obj = nullptr;
    return vst3::kResultNoInterface;
  }
  // The queue interface needs its own Query because its iid differs from the list's.
  static v3_result V3_API QueryQueue(void* self, const v3_tuid iid, void** obj) {
    if (obj == nullptr) return vst3::kResultInvalidArg;
    if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_param_value_queue_iid)) {
      *obj = self;
      return vst3::kResultOk;
    }
    *obj = nullptr;
    return vst3::kResultNoInterface;
  }
  // Reports queues in use, not the capacity kMaxQueues.
  static int32_t V3_API Count(void* self) { return Self(self)->queueCount_; }
  static v3_param_value_queue** V3_API Data(void* self, int32_t idx) {
    ParameterChanges* c = Self(self);
    if (idx < 0 || idx >= c->queueCount_) return nullptr;
    return reinterpret_cast<v3_param_value_queue**>(&c->queues_[static_cast<std::size_t>(idx)]);
  }
  // A plug-in reporting changes of its own (the output queue of a block).
  static v3_param_value_queue** V3_API AddData(void* self, v3_param_id* id, int32_t* index) {
    if (index != nullptr) *index = -1;
    if (id == nullptr) return nullptr;
    ParameterChanges* c = Self(self);
    // Looks for an existing queue for this id so each parameter keeps one queue; if none is found,
    // the next free slot is claimed.
    int32_t found = -1;
    for (int32_t i = 0; i < c->queueCount_; ++i) {
      if (c->queues_[static_cast<std::size_t>(i)].id == *id) found = i;
    }
    if (found < 0) {
      // When every slot is taken, the call returns nullptr and index stays -1.
      if (c->queueCount_ == ParameterChanges::kMaxQueues) return nullptr;
      // Post-increment: with two queues in use, found becomes 2 and queueCount_ becomes 3.
      found = c->queueCount_++;
      c->queues_[static_cast<std::size_t>(found)].id = *id;
      // A newly claimed slot starts with no points, whatever the array held before.
      c->queues_[static_cast<std::size_t>(found)].count = 0;
    }
    if (index != nullptr) *index = found;
    return reinterpret_cast<v3_param_value_queue**>(&c->queues_[static_cast<std::size_t>(found)]);
  }
  static v3_param_id V3_API QueueId(void* self) { return AsQueue(self)->id; }
  static int32_t V3_API PointCount(void* self) { return AsQueue(self)->count; }
  static v3_result V3_API Point(void* self, int32_t idx, int32_t* offset, double* value) {
    Queue* q = AsQueue(self);
    if (idx < 0 || idx >= q->count || offset == nullptr || value == nullptr) return vst3::kResultInvalidArg;
    *offset = q->offsets[static_cast<std::size_t>(idx)];
    *value = q->values[static_cast<std::size_t>(idx)];
    return vst3::kResultOk;
  }
  // Appends at the end without sorting by offset or merging duplicates; when full it returns
  // kResultFalse and leaves idx untouched.
  static v3_result V3_API AddPoint(void* self, int32_t offset, double value, int32_t* idx) {
    Queue* q = AsQueue(self);
    if (q->count == ParameterChanges::kMaxPoints) return vst3::kResultFalse;
    if (idx != nullptr) *idx = q->count;
    q->offsets[static_cast<std::size_t>(q->count)] = offset;
    q->values[static_cast<std::size_t>(q->count)] = value;
    ++q->count;
    return vst3::kResultOk;
  }

  static constexpr v3_param_changes_cpp kChangesVtbl{{QueryChanges, NoRef, NoRef}, {Count, Data, AddData}};
  static constexpr v3_param_value_queue_cpp kQueueVtbl{{QueryQueue, NoRef, NoRef},
                                                       {QueueId, PointCount, Point, AddPoint}};
};

// Every slot is wired with its vtable and owner up front, so Data and AddData can hand out any
// slot with no further setup.
ParameterChanges::ParameterChanges() : face_{&ParameterChangesCalls::kChangesVtbl, this} {
  for (Queue& q : queues_) {
    q.vtbl = &ParameterChangesCalls::kQueueVtbl;
    q.owner = this;
  }
}

// Returns the value of the last point appended for id, or nullopt when there is no queue for id or
// its queue is empty.
std::optional<double> ParameterChanges::Last(v3_param_id id) const noexcept {
  for (int32_t i = 0; i < queueCount_; ++i) {
    const Queue& q = queues_[static_cast<std::size_t>(i)];
    if (q.id == id && q.count > 0) return q.values[static_cast<std::size_t>(q.count - 1)];
  }
  return std::nullopt;
}

// The host-side counterpart of AddData plus AddPoint. It returns false when no queue slot is free
// or the parameter's queue already holds kMaxPoints points.
bool ParameterChanges::Add(v3_param_id id, int32_t sampleOffset, double value) noexcept {
  Queue* queue = nullptr;
  for (int32_t i = 0; i < queueCount_; ++i) {
    if (queues_[static_cast<std::size_t>(i)].id == id) queue = &queues_[static_cast<std::size_t>(i)];
  }
  if (queue == nullptr) {
    if (queueCount_ == kMaxQueues) return false;
    queue = &queues_[static_cast<std::size_t>(queueCount_++)];
    queue->id = id;
    queue->count = 0;
  }
  if (queue->count == kMaxPoints) return false;
  queue->offsets[static_cast<std::size_t>(queue->count)] = sampleOffset;
  queue->values[static_cast<std::size_t>(queue->count)] = value;
  ++queue->count;
  return true;
}

// --- AttributeList -----------------------------------------------------------------------------

struct AttributeListCalls {
  static AttributeList* Self(void* self) { return static_cast<AttributeList::Face*>(self)->owner; }
  static v3_result V3_API Query(void* self, const v3_tuid iid, void** obj) {
    if (obj == nullptr) return vst3::kResultInvalidArg;
    if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_attribute_list_iid)) {
      *obj = self;
      return vst3::kResultOk;
    }
    *obj = nullptr;
    return vst3::kResultNoInterface;
  }
  // Integer, float and binary attributes are refused, as is a plug-in setting a string; strings
  // are readable only after the C++ SetString below stores them.
  static v3_result V3_API Unsupported(void*, const char*, int64_t) { return vst3::kResultFalse; }
  static v3_result V3_API UnsupportedGetInt(void*, const char*, int64_t*) { return vst3::kResultFalse; }
  static v3_result V3_API UnsupportedFloat(void*, const char*, double) { return vst3::kResultFalse; }
  static v3_result V3_API UnsupportedGetFloat(void*, const char*, double*) { return vst3::kResultFalse; }
  static v3_result V3_API SetString(void*, const char*, const int16_t*) { return vst3::kResultFalse; }
  // size is in bytes, as the interface defines it.
  static v3_result V3_API GetString(void* self, const char* id, int16_t* out, uint32_t size) {
    // The buffer must hold at least the terminating unit.
    if (id == nullptr || out == nullptr || size < sizeof(int16_t)) return vst3::kResultInvalidArg;
    const auto& strings = Self(self)->strings_;
    const auto it = strings.find(id);
    if (it == strings.end()) return vst3::kResultFalse;
    // One unit is kept back for the terminator. A 10-byte buffer holds 5 units, so a 7-unit string
    // is cut to 4 units plus 0.
    const std::size_t units = std::min<std::size_t>(it->second.size(), size / sizeof(int16_t) - 1);
    std::copy_n(it->second.begin(), units, out);
    out[units] = 0;
    return vst3::kResultOk;
  }
  static v3_result V3_API SetBinary(void*, const char*, const void*, uint32_t) { return vst3::kResultFalse; }
  static v3_result V3_API GetBinary(void*, const char*, const void**, uint32_t*) { return vst3::kResultFalse; }
  static constexpr v3_attribute_list_cpp kVtbl{
      {Query, NoRef, NoRef},
      {Unsupported, UnsupportedGetInt, UnsupportedFloat, UnsupportedGetFloat, SetString, GetString, SetBinary,
       GetBinary}};
};

AttributeList::AttributeList() : face_{&AttributeListCalls::kVtbl, this} {}

void AttributeList::SetString(const std::string& key, const std::string& utf8) {
  // UTF-16 never needs more units than UTF-8 uses bytes, so size plus 2 leaves room for the
  // terminator; the vector starts zero-filled.
  std::vector<int16_t> units(utf8.size() + 2);
  vst3::Utf8ToUtf16(utf8, units.data(), units.size());
  // Trims at the first zero unit, so only the converted text is stored, without a terminator.
  units.resize(static_cast<std::size_t>(std::find(units.begin(), units.end(), int16_t{0}) - units.begin()));
  // Replaces any string already stored under key.
  strings_[key] = std::move(units);
}

}  // namespace vardel::host
