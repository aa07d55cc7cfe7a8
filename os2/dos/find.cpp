// DosFindFirst, DosFindNext, DosFindClose: directory listings with OS/2
// attribute masks and wildcard masks.
//
// A listing takes its names whole at DosFindFirst (straight from getdents64
// on the descriptor that later serves the entries' statx calls) and then
// hands them out record by record. The facts of each entry the masks admit
// (one statx and one xattr read) are gathered ahead of the caller by a few
// helper threads, in listing order; a record is handed out once its entry's
// facts are there, so that records are the same as if the caller had read
// them itself. Names the mask excludes cost no call at all, and with
// FIND_NAMES_ONLY neither do the regular files it admits. The walker lists
// each directory once, with FIND_EVERY_DIRECTORY: its files through the mask,
// every subdirectory whatever its name. Callers that list a directory twice,
// first everything, then its subdirectories, are served the second time from
// the complete listing of the first, kept per thread, when the directory did
// not change in between; a listing with a narrower mask keeps the names of
// the directory's possible subdirectories instead.
//
// Entries left out: names an OS/2 path cannot carry, dangling symbolic links,
// symbolic links to directories (a listing never leads into a loop), and
// directories on another file system than the listed one (mount points are
// never entered, like find -xdev).
#include "find.h"

#include <dirent.h>
#include <fcntl.h>
#include <os2layer.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "adaptive_mutex.h"
#include "attrtime.h"
#include "eas.h"
#include "guarded.h"

namespace os2dos {

namespace {

std::atomic<uint64_t> namespaceGeneration{0};

struct Entry {
  std::string name;
  struct statx sx;
  ULONG stored = 0;                 // bits of user.DOSATTRIB
  bool dotEntry = false;            // "." or ".."
  bool bare = false;                // a file listed by name alone (FIND_NAMES_ONLY)
  unsigned char type = DT_UNKNOWN;  // what the directory says the entry is
};

// A name as the directory gives it.
struct NameEntry {
  std::string name;
  unsigned char type = DT_UNKNOWN;
};

// Where the facts of an entry stand.
// kWriting: a helper copies the facts it gathered into the entry; kTaken: the
// lister gathers them itself, since the helper that claimed the entry is
// slow (it may have lost its processor on a busy machine).
enum EntryState : uint8_t { kPending, kReady, kLeftOut, kWriting, kTaken };

struct StatJob;

struct Listing {
  // A listing a helper read ahead goes back to that helper to be freed: its
  // memory came from the helper's allocator arena, and a free from another
  // thread would contend for that arena's lock with the helper's next read.
  int reader = -1;  // the helper, or -1
  Listing* nextFreed = nullptr;
  std::string hostDir;
  std::vector<Entry> entries;
  bool complete = false;  // every name, not only those of one mask
  // One state per entry while its facts are gathered; empty when all were
  // there from the start.
  std::unique_ptr<std::atomic<uint8_t>[]> states;
  std::shared_ptr<StatJob> job;
};

struct DirIdentity {
  uint32_t devMajor = 0, devMinor = 0;
  uint64_t ino = 0;
  int64_t mtimeSec = 0, ctimeSec = 0;
  uint32_t mtimeNsec = 0, ctimeNsec = 0;
  uint32_t nlink = 0;
  bool operator==(const DirIdentity&) const = default;
};

DirIdentity IdentityOf(const struct statx& sx) {
  DirIdentity id;
  id.devMajor = sx.stx_dev_major;
  id.devMinor = sx.stx_dev_minor;
  id.ino = sx.stx_ino;
  id.mtimeSec = sx.stx_mtime.tv_sec;
  id.mtimeNsec = sx.stx_mtime.tv_nsec;
  id.ctimeSec = sx.stx_ctime.tv_sec;
  id.ctimeNsec = sx.stx_ctime.tv_nsec;
  id.nlink = sx.stx_nlink;
  return id;
}

// The last complete listing read on this thread.
struct ListingCache {
  std::shared_ptr<const Listing> listing;
  DirIdentity identity;
  uint64_t generation = 0;
  std::chrono::steady_clock::time_point readAt;
};
thread_local ListingCache lastListing;

// The names of the possible subdirectories of the last directory this thread
// listed with a narrower mask.
struct DirNamesCache {
  std::string hostDir;
  std::vector<NameEntry> names;
  DirIdentity identity;
  uint64_t generation = 0;
  std::chrono::steady_clock::time_point readAt;
};
thread_local DirNamesCache lastDirNames;
// A listing older than this is read again even when the directory looks
// unchanged (time stamps of some file systems are coarse).
constexpr auto kCacheLifetime = std::chrono::seconds(2);

// ---------------------------------------------------------------------------
// Wildcards

size_t CharLength(std::string_view s, size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
  if (i + len > s.size()) return 1;
  for (size_t k = 1; k < len; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
  return len;
}

bool SameChar(std::string_view a, std::string_view b) {
  if (a.size() == 1 && b.size() == 1) {
    unsigned char x = static_cast<unsigned char>(a[0]), y = static_cast<unsigned char>(b[0]);
    if (x < 0x80 && y < 0x80) {
      if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
      if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
      return x == y;
    }
  }
  return a == b || os2layer::EqualCaseBlind(a, b);
}

bool IsAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

inline unsigned char FoldAscii(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u + 32) : u;
}

// Glob below for the common case of mask and name in ASCII, where every
// character is one byte and case folds by arithmetic.
bool GlobAscii(std::string_view p, std::string_view n) {
  // "*" and a plain tail ("*.txt"), the usual mask of a search: the end of
  // the name decides.
  if (p.size() > 1 && p[0] == '*' && p.find_first_of("*?", 1) == std::string_view::npos) {
    const size_t tail = p.size() - 1;
    if (n.size() < tail) return false;
    for (size_t i = 0; i < tail; ++i)
      if (FoldAscii(p[1 + i]) != FoldAscii(n[n.size() - tail + i])) return false;
    return true;
  }
  size_t pi = 0, ni = 0;
  size_t starP = std::string_view::npos, starN = 0;
  while (ni < n.size()) {
    if (pi < p.size() && p[pi] == '*') {
      starP = pi++;
      starN = ni;
      continue;
    }
    if (pi < p.size() && (p[pi] == '?' || FoldAscii(p[pi]) == FoldAscii(n[ni]))) {
      ++pi;
      ++ni;
      continue;
    }
    if (starP == std::string_view::npos) return false;
    pi = starP + 1;
    ni = ++starN;
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

bool Glob(std::string_view p, std::string_view n) {
  if (IsAscii(p) && IsAscii(n)) return GlobAscii(p, n);
  size_t pi = 0, ni = 0;
  size_t starP = std::string_view::npos, starN = 0;
  while (ni < n.size()) {
    size_t nl = CharLength(n, ni);
    if (pi < p.size() && p[pi] == '*') {
      starP = pi++;
      starN = ni;
      continue;
    }
    if (pi < p.size()) {
      size_t pl = CharLength(p, pi);
      if (p[pi] == '?' || SameChar(p.substr(pi, pl), n.substr(ni, nl))) {
        pi += pl;
        ni += nl;
        continue;
      }
    }
    if (starP == std::string_view::npos) return false;
    pi = starP + 1;
    starN += CharLength(n, starN);
    ni = starN;
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

bool HasWildcards(std::string_view mask) {
  return mask.find_first_of("*?") != std::string_view::npos;
}

bool MatchesEverything(std::string_view mask) { return mask == "*" || mask == "*.*"; }

// ---------------------------------------------------------------------------
// Reading a directory

constexpr unsigned kStatxFlags = AT_STATX_SYNC_AS_STAT;

bool SameDevice(const struct statx& a, const struct statx& b) {
  return a.stx_dev_major == b.stx_dev_major && a.stx_dev_minor == b.stx_dev_minor;
}

bool IsMountRoot(const struct statx& sx) {
  return (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) &&
         (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
}

// Gathers the facts of one entry of the directory dirFd: false when the entry
// is left out (gone, dangling, a link to a directory, another file system).
// The facts are written to sx and stored; name is the entry's name relative
// to dirFd (or its full path with AT_FDCWD).
bool StatEntry(int dirFd, const char* name, const struct statx& dirSx, const std::string& hostDir,
               const Entry& e, struct statx& sx, ULONG& stored, std::atomic<bool>& xattrs) {
  // A link is listed as what it points to: one statx that follows it.
  bool link = e.type == DT_LNK;
  int flags = kStatxFlags | (link || e.type == DT_UNKNOWN ? 0 : AT_SYMLINK_NOFOLLOW);
  if (statx(dirFd, name, flags, kStatxMask, &sx) != 0) return false;  // gone or dangling
  if (S_ISDIR(sx.stx_mode)) {
    if (link) return false;
    if (e.type == DT_UNKNOWN) {
      struct statx own;
      if (statx(dirFd, name, kStatxFlags | AT_SYMLINK_NOFOLLOW, STATX_TYPE, &own) != 0 ||
          S_ISLNK(own.stx_mode))
        return false;
    }
    if (!SameDevice(sx, dirSx) || IsMountRoot(sx)) return false;
  }
  if (xattrs.load(std::memory_order_relaxed)) {
    bool supported = true;
    stored = ReadStoredAttributesAt(dirFd, name, hostDir, e.name, &supported);
    if (!supported) xattrs.store(false, std::memory_order_relaxed);
  }
  return true;
}

// The facts of a listing's entries, gathered by whoever claims an entry
// first: the helper threads or the thread that lists.
struct StatJob {
  std::weak_ptr<Listing> listing;  // a listing nobody holds needs no facts
  std::atomic<int> dirFd{-1};
  struct statx dirSx;
  std::atomic<size_t> nextClaim{0};
  std::atomic<size_t> done{0};
  size_t first = 0, total = 0;  // the entries [first, total) need facts
  size_t needFacts = 0;         // of those, the ones not listed by name alone
  std::atomic<bool> xattrs{true};

  ~StatJob() {
    if (int fd = dirFd.exchange(-1); fd >= 0) close(fd);
  }

  // Claims and gathers the next entry; false when none is left.
  bool RunOne() {
    size_t i = nextClaim.fetch_add(1, std::memory_order_relaxed);
    if (i >= total) return false;
    auto held = listing.lock();
    if (held) {
      // Gathered aside: the lister may take the entry over meanwhile.
      Entry& e = held->entries[i];
      struct statx sx;
      ULONG stored = 0;
      bool kept = e.bare || StatEntry(dirFd.load(std::memory_order_relaxed), e.name.c_str(), dirSx,
                                      held->hostDir, e, sx, stored, xattrs);
      // (An entry listed by name alone is ready from the start: nothing is
      // written to it.)
      uint8_t expected = kPending;
      if (held->states[i].compare_exchange_strong(expected, kWriting, std::memory_order_acquire)) {
        e.sx = sx;
        e.stored = stored;
        held->states[i].store(kept ? kReady : kLeftOut, std::memory_order_release);
      }
    }
    // The last one closes the directory: no claimer uses it any more.
    if (done.fetch_add(1, std::memory_order_acq_rel) + 1 == total - first)
      if (int fd = dirFd.exchange(-1); fd >= 0) close(fd);
    return true;
  }
};

// What a listing takes besides its name mask.
struct ListingScope {
  bool onlyDirs = false;  // directories only (the attribute mask must have the bit)
  bool everyDir = false;  // directories whatever their names (FIND_EVERY_DIRECTORY)
  bool bare = false;      // regular files by name alone (FIND_NAMES_ONLY)
  bool operator==(const ListingScope&) const = default;
};

// A directory to read ahead, and how: its names only, or (for a walk's
// listings, which list every directory) its whole listing of this mask
// with the facts of its entries.
struct Wish {
  std::string hostDir;
  std::string mask;
  ListingScope scope;
  bool whole = false;
};

// Sibling directories to read ahead, one after another.
struct WishRun {
  Wish pattern;  // how; its host directory is each of dirs in turn
  std::vector<std::string> dirs;
  size_t next = 0;  // the first one not yet taken
  size_t Remaining() const { return dirs.size() - next; }
};

// A directory a helper reads now (the helper's own copy of its path).
struct Reading {
  const std::string* dir;
  bool abandoned;  // read by the lister meanwhile: the helper's read goes
};

// A directory read ahead of its listing: its names, or its whole listing.
struct DirNames {
  std::vector<NameEntry> names;
  std::shared_ptr<const Listing> listing;  // set when read whole
  std::string mask;                        // the whole listing's mask and scope
  ListingScope scope;
  DirIdentity identity;  // the directory before its names were read
  uint64_t generation = 0;
  std::chrono::steady_clock::time_point readAt;
  size_t Entries() const { return listing ? listing->entries.size() : names.size(); }
};

bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// The names of the open directory fd that an OS/2 path can carry, read
// straight from the kernel's records: a directory stream would cost a status
// call and a descriptor of its own per directory. fd stays open; false (with
// errno) when the directory cannot be read.
bool ReadNames(int fd, std::vector<NameEntry>& names) {
  constexpr size_t kBufferSize = 32 * 1024;  // the kernel's records of a few hundred names
  thread_local std::unique_ptr<char[]> buffer;
  if (!buffer) buffer = std::make_unique<char[]>(kBufferSize);
  for (;;) {
    ssize_t n = getdents64(fd, buffer.get(), kBufferSize);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    for (ssize_t at = 0; at < n;) {
      const auto* d = reinterpret_cast<const dirent64*>(buffer.get() + at);
      at += d->d_reclen;
      if (IsDotOrDotDot(d->d_name) || !os2layer::IsExpressibleName(d->d_name)) continue;
      names.push_back(NameEntry{d->d_name, d->d_type});
    }
  }
}

constexpr unsigned kDirMask = kStatxMask | STATX_NLINK | STATX_CTIME;

// Listings shorter than this are gathered by the lister alone: waking the
// helpers would cost more than it saves.
constexpr size_t kHelpedListing = 16;

inline void CpuPause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield" ::: "memory");
#endif
}

// What a listing does with its subdirectories besides listing them.
struct SubdirUse {
  std::vector<NameEntry>* names = nullptr;  // receives their names (a narrower listing's keeping)
  bool readAhead = false;                   // asks for them to be read ahead
  // Receives their paths instead, for a helper that asks for them itself.
  std::vector<std::string>* paths = nullptr;
};

APIRET ReadListing(int dirFd, const std::string& hostDir, const struct statx& dirSx, bool withDots,
                   std::string_view mask, ListingScope scope, bool mayHelp, DirNames* ahead,
                   const std::shared_ptr<Listing>& listing, SubdirUse subdirUse);

void ReturnListing(Listing* listing);

// The helper threads, shared by every listing of the process. They only call
// the host, never the layer, so they are no threads of the program. Besides
// the facts of entries, they read ahead the subdirectories of listings,
// which a walk through the tree lists next, the first one first and each
// one's own subdirectories before its next sibling, as a depth-first walk
// goes: of a complete listing only the names, of a listing of every
// directory (the walk's) the whole listing with the facts its mask needs.
// What is read ahead is bounded in entries and serves within its lifetime:
// a walk's listing when it was read since the walk began, any other only
// while the directory is unchanged.
class StatHelpers {
 public:
  static StatHelpers& Get() {
    static StatHelpers* helpers = new StatHelpers;  // outlives static teardown
    return *helpers;
  }

  StatHelpers() { reading_.reserve(kMaxHelpers); }

  // Frees a listing a helper read ahead by that helper, when it is awake
  // to do so, else here.
  void Return(Listing* listing) {
    if (listing->reader < 0 || !returns_[static_cast<unsigned>(listing->reader)].awake.load()) {
      delete listing;
      return;
    }
    Returns& returns = returns_[static_cast<unsigned>(listing->reader)];
    Listing* head = returns.head.load(std::memory_order_relaxed);
    do {
      listing->nextFreed = head;
    } while (!returns.head.compare_exchange_weak(head, listing, std::memory_order_release,
                                                 std::memory_order_relaxed));
    // The helper may have fallen asleep meanwhile, after it last looked.
    if (!returns.awake.load()) FreeReturned(returns);
  }

  // Hands a job to the helpers; false when there are none (they could not
  // be started), the caller then gathers the facts alone.
  bool Submit(std::shared_ptr<StatJob> job) {
    // One helper for every kHelpedListing entries: each woken helper costs
    // a wake-up, which a helper with only a few entries to gather does not
    // earn back.
    size_t helpers = job->needFacts / kHelpedListing;
    if (!os2layer::SeveralProcessors()) return false;
    {
      std::lock_guard lock(mutex_);
      if (!Started()) return false;
      jobs_.push_back(std::move(job));
      helpers = std::min<size_t>(helpers, idle_);
    }
    for (size_t i = 0; i < helpers; ++i) wake_.notify_one();
    return true;
  }

  // Asks for these directories, the first one first, the way the pattern
  // says (its host directory is replaced by each of them). They are kept as
  // one run of siblings, however many: a walk needs them one after another,
  // each after the subtree of the one before.
  void ReadAhead(std::vector<std::string> dirs, const Wish& pattern) {
    if (dirs.empty() || !os2layer::SeveralProcessors()) return;
    size_t wake = 0;
    {
      std::lock_guard lock(mutex_);
      if (!Started()) return;
      PushRun(std::move(dirs), pattern);
      wake = HelpersToWake();
    }
    for (size_t i = 0; i < wake; ++i) wake_.notify_one();
  }

  // What was read ahead for hostDir, when this process changed nothing since
  // and it is not too old (the caller checks that the directory is still as
  // it was, when it needs to); each read serves once. A directory a helper
  // is reading now, or still wished for, is read by the caller: waiting for
  // the helper would cost a sleep and a wake-up, on a busy machine a turn of
  // the scheduler.
  // *beingRead, when given, tells whether a helper is reading it now.
  std::shared_ptr<DirNames> TakeNames(const std::string& hostDir, uint64_t generation,
                                      std::chrono::steady_clock::time_point now,
                                      bool* beingRead = nullptr) {
    // Only the lookup holds the lock: what is freed, and the wake-up, come
    // after it, so that a helper never waits on the lister's slow part (on a
    // busy machine, the lister may lose its processor meanwhile).
    decltype(ahead_)::node_type taken;
    bool wake = false;
    {
      std::lock_guard lock(mutex_);
      if (!started_ || count_ == 0) return nullptr;
      Reading* read = BeingRead(hostDir);
      if (beingRead) *beingRead = read != nullptr;
      if (read) {
        // The helper's read goes when it is done; it has asked for the
        // subdirectories already, or will.
        read->abandoned = true;
        return nullptr;
      }
      Unwish(hostDir);
      auto it = ahead_.find(hostDir);
      if (it == ahead_.end()) return nullptr;
      taken = ahead_.extract(it);
      aheadEntries_ -= taken.mapped()->Entries();
      wake = HelpersToWake() > 0;
    }
    if (wake) wake_.notify_one();
    std::shared_ptr<DirNames> names = std::move(taken.mapped());
    if (names->generation != generation || now - names->readAt >= kCacheLifetime) return nullptr;
    return names;
  }

 private:
  // Enough to keep one lister fed; more only compete for the same directory.
  static constexpr unsigned kMaxHelpers = 3;
  // How far down the stack of runs, and how far into a run, a lister looks
  // for the wish its own listing makes moot.
  static constexpr size_t kUnwishRuns = 16;
  static constexpr size_t kUnwishSkip = 8;
  // Directories held read ahead: wide, so that on a tree of many small
  // directories the helpers may run well ahead of the walk (they take its
  // order, but a run of siblings holds some that it needs only later). The
  // entries bound the memory.
  static constexpr size_t kMaxAhead = 4096;
  static constexpr size_t kRefillDirs = 32;
  static constexpr size_t kRefillEntries = 2048;
  static constexpr size_t kWishesPerHelper = 8;
  // Entries held read ahead, about 300 bytes each: some 30 MB at most.
  // Fewer let a walk through large directories find its next one unread
  // more often, while the helpers hold ones it needs only later.
  static constexpr size_t kMaxAheadEntries = 96 * 1024;
  // Runs of siblings asked for: one per directory listed and not yet
  // walked through, about as many as the walk is deep plus those read ahead.
  static constexpr size_t kMaxRuns = kMaxAhead;
  // Longer than the coarsest clock tick of the host's file time stamps.
  static constexpr int64_t kSettledNs = 50'000'000;

  bool Started() {
    if (started_) return count_ > 0;
    started_ = true;
    // As many as the processors this process may use, less the lister's.
    unsigned processors = os2layer::UsableProcessors();
    unsigned wanted = std::clamp(processors, 2u, kMaxHelpers + 1) - 1;
    try {
      for (; count_ < wanted; ++count_) {
        const unsigned index = count_;
        std::thread([this, index] { Run(index); }).detach();
      }
    } catch (...) {
      // Fewer helpers, or none: listings still work.
    }
    return count_ > 0;
  }

  bool Full() const { return ahead_.size() >= kMaxAhead || aheadEntries_ >= kMaxAheadEntries; }

  // Room for a refill: a helper stops at Full and is woken again only when
  // a batch of directories fits, so one wake-up pays for several listings
  // rather than one (most directories are small).
  bool Roomy() const {
    return ahead_.size() + kRefillDirs <= kMaxAhead &&
           aheadEntries_ + kRefillEntries <= kMaxAheadEntries;
  }

  // How many sleeping helpers the queued wishes call for: none while the
  // running ones keep up with them (a running helper takes the next wish
  // without being told), one more for every kWishesPerHelper waiting.
  size_t HelpersToWake() const {
    if (idle_ == 0 || wishes_ == 0 || !Roomy()) return 0;
    const size_t running = count_ - idle_;
    const size_t called = (wishes_ + kWishesPerHelper - 1) / kWishesPerHelper;
    return called > running ? std::min<size_t>(called - running, idle_) : 0;
  }

  // Reads nobody took in their lifetime (a walk that stopped, a directory
  // it did not enter) make room.
  void DropStale(std::chrono::steady_clock::time_point now) {
    for (auto it = ahead_.begin(); it != ahead_.end();) {
      if (now - it->second->readAt < kCacheLifetime) {
        ++it;
        continue;
      }
      aheadEntries_ -= it->second->Entries();
      it = ahead_.erase(it);
    }
  }

  void PushRun(std::vector<std::string> dirs, const Wish& pattern) {
    if (dirs.empty()) return;
    // The same siblings asked for twice (the lister and a helper both read
    // their parent) are read once.
    if (!wanted_.empty() && wanted_.back().Remaining() > 0 &&
        wanted_.back().dirs[wanted_.back().next] == dirs.front())
      return;
    WishRun run;
    run.pattern = pattern;
    run.pattern.hostDir.clear();
    run.dirs = std::move(dirs);
    wishes_ += run.dirs.size();
    wanted_.push_back(std::move(run));
    if (wanted_.size() > kMaxRuns) {  // the oldest runs go
      for (size_t i = 0; i + kMaxRuns < wanted_.size(); ++i) wishes_ -= wanted_[i].Remaining();
      wanted_.erase(wanted_.begin(), wanted_.end() - kMaxRuns);
    }
    if (Full()) DropStale(std::chrono::steady_clock::now());
  }

  Reading* BeingRead(const std::string& hostDir) {
    for (Reading& r : reading_)
      if (*r.dir == hostDir) return &r;
    return nullptr;
  }

  // The next directory to read ahead: the first unread one of the last run.
  bool NextWish(Wish& wish) {
    while (!wanted_.empty()) {
      WishRun& run = wanted_.back();
      if (run.Remaining() == 0) {
        wanted_.pop_back();
        continue;
      }
      std::string& dir = run.dirs[run.next++];
      --wishes_;
      if (ahead_.count(dir) || BeingRead(dir)) continue;
      wish = run.pattern;
      wish.hostDir = std::move(dir);
      return true;
    }
    return false;
  }

  // A lister lists hostDir itself: nobody need read it ahead any more, nor
  // the siblings before it, which the walk has passed. The wish is near the
  // top of the stack: the runs above it were asked for by the listings of
  // its earlier siblings' subtrees, which the walk has been through.
  void Unwish(const std::string& hostDir) {
    size_t looked = 0;
    for (auto run = wanted_.rbegin(); run != wanted_.rend() && looked < kUnwishRuns; ++run) {
      if (run->Remaining() == 0) continue;
      ++looked;
      const size_t end = std::min(run->dirs.size(), run->next + kUnwishSkip);
      for (size_t i = run->next; i < end; ++i) {
        if (run->dirs[i] != hostDir) continue;
        wishes_ -= i + 1 - run->next;
        run->next = i + 1;
        return;
      }
    }
  }

  void Run(unsigned index) {
    Returns& returns = returns_[index];
    std::unique_lock lock(mutex_);
    returns.awake.store(true);
    for (;;) {
      // No look-out spin: a lister never waits for a sleeping helper, it
      // gathers the unclaimed facts itself, so a helper that sleeps until
      // the next job only costs that job's first moments of help.
      auto ready = [this] { return !jobs_.empty() || (wishes_ > 0 && !Full()); };
      // Asleep, the helper takes nothing back: its listings are freed
      // where they are let go.
      auto asleep = [&](auto wait) {
        returns.awake.store(false);
        FreeReturned(returns);
        ++idle_;
        wait();
        --idle_;
        returns.awake.store(true);
      };
      if (!ready() && Full() && wishes_ > 0) {
        // Nobody may come for what is held: look again once it has aged.
        asleep([&] { wake_.wait_for(lock, kCacheLifetime, ready); });
        DropStale(std::chrono::steady_clock::now());
        continue;
      }
      if (!ready()) asleep([&] { wake_.wait(lock, ready); });
      if (!jobs_.empty()) {
        // Facts first: a lister waits for them now.
        std::shared_ptr<StatJob> job = jobs_.front();
        lock.unlock();
        while (job->RunOne()) {
        }
        lock.lock();
        if (!jobs_.empty() && jobs_.front() == job) jobs_.pop_front();
        continue;
      }
      Wish wish;
      if (!NextWish(wish)) continue;
      reading_.push_back(Reading{&wish.hostDir, false});
      lock.unlock();
      FreeReturned(returns);
      std::vector<std::string> subdirs;
      std::shared_ptr<DirNames> names = ReadDirAhead(wish, subdirs, static_cast<int>(index));
      lock.lock();
      auto mine = std::find_if(reading_.begin(), reading_.end(),
                               [&](const Reading& r) { return r.dir == &wish.hostDir; });
      const bool abandoned = mine->abandoned;
      *mine = reading_.back();
      reading_.pop_back();
      // Asked for even when the lister took the directory over: it leaves
      // that to the helper. The helper goes on with them under the same
      // lock, and wakes others only when they are many.
      size_t wake = 0;
      if (!subdirs.empty()) {
        PushRun(std::move(subdirs), wish);
        wake = HelpersToWake();
      }
      if (!abandoned && names) {
        aheadEntries_ += names->Entries();
        auto [it, fresh] = ahead_.try_emplace(std::move(wish.hostDir), names);
        if (!fresh) {
          aheadEntries_ -= it->second->Entries();
          it->second = std::move(names);
        }
      }
      if (wake > 0) {
        lock.unlock();
        for (size_t i = 0; i < wake; ++i) wake_.notify_one();
        lock.lock();
      }
    }
  }

  // Reads a wish; subdirs receives the subdirectories of a whole listing,
  // to be read ahead after it.
  static std::shared_ptr<DirNames> ReadDirAhead(const Wish& wish, std::vector<std::string>& subdirs,
                                                int reader) {
    try {
      auto names = std::make_shared<DirNames>();
      // Taken before the directory is read: a change during the read makes
      // both stale.
      names->generation = namespaceGeneration.load();
      names->readAt = std::chrono::steady_clock::now();
      int fd = open(wish.hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0) return nullptr;
      struct statx sx;
      if (statx(fd, "", AT_EMPTY_PATH | kStatxFlags, kDirMask, &sx) != 0) {
        close(fd);
        return nullptr;
      }
      // A directory changed within the last clock tick could change again
      // with the same time stamps, and its identity would not show it: its
      // names are read when they are listed.
      timespec now{};
      clock_gettime(CLOCK_REALTIME, &now);
      int64_t sinceChangeNs =
          (static_cast<int64_t>(now.tv_sec) - sx.stx_ctime.tv_sec) * 1000000000 +
          (now.tv_nsec - static_cast<int64_t>(sx.stx_ctime.tv_nsec));
      if (sinceChangeNs < kSettledNs) {
        close(fd);
        return nullptr;
      }
      names->identity = IdentityOf(sx);
      if (!wish.whole) {
        bool read = ReadNames(fd, names->names);
        close(fd);
        return read ? names : nullptr;
      }
      // Subdirectories are never drive roots: their listings have "." and "..".
      std::shared_ptr<Listing> listing(new Listing, ReturnListing);
      listing->reader = reader;
      SubdirUse subdirUse;
      subdirUse.paths = &subdirs;
      if (ReadListing(fd, wish.hostDir, sx, true, wish.mask, wish.scope, false, nullptr, listing,
                      subdirUse) != NO_ERROR)  // closes fd
        return nullptr;
      names->listing = std::move(listing);
      names->mask = wish.mask;
      names->scope = wish.scope;
      return names;
    } catch (...) {
      return nullptr;  // out of memory: the lister reads the directory itself
    }
  }

  // Held for a few map operations at a time by the lister and the helpers.
  AdaptiveMutex mutex_;
  std::condition_variable_any wake_;
  std::deque<std::shared_ptr<StatJob>> jobs_;
  std::vector<WishRun> wanted_;  // a stack: the last run is read first, in order
  size_t wishes_ = 0;            // directories left in the runs
  // Listings given back to each helper, to be freed by it.
  struct Returns {
    std::atomic<Listing*> head{nullptr};
    std::atomic<bool> awake{false};
  };
  static void FreeReturned(Returns& returns) {
    Listing* listing = returns.head.exchange(nullptr, std::memory_order_acquire);
    while (listing) {
      Listing* next = listing->nextFreed;
      delete listing;
      listing = next;
    }
  }
  std::array<Returns, kMaxHelpers> returns_;

  // The directories the helpers read now, one each at most: a few.
  std::vector<Reading> reading_;
  std::unordered_map<std::string, std::shared_ptr<DirNames>> ahead_;
  size_t aheadEntries_ = 0;
  unsigned idle_ = 0;  // helpers asleep in Run
  bool started_ = false;
  unsigned count_ = 0;
};

void ReturnListing(Listing* listing) { StatHelpers::Get().Return(listing); }

// Pauses the lister waits for an entry a helper holds before it gathers the
// entry itself: a few microseconds, longer than one entry's facts take.
constexpr unsigned kPatience = 256;

// Waits until the facts of entry i are there, gathering other entries of the
// listing meanwhile. True when the entry is kept.
bool EntryReady(const Listing& listing, size_t i) {
  if (!listing.states) return true;
  uint8_t state = listing.states[i].load(std::memory_order_acquire);
  StatJob& job = *listing.job;
  for (unsigned round = 0; state == kPending || state == kWriting; ++round) {
    // The lister gathers only up to the entry it hands out next: an entry
    // further on would keep this one waiting for a whole gathering, while
    // the helpers are already at it.
    if (job.nextClaim.load(std::memory_order_relaxed) > i || !job.RunOne()) {
      // Entry i is in a helper's hands: it takes about one statx and one
      // xattr read. A helper that needs much longer has lost its processor
      // (a busy machine): the lister gathers the entry itself rather than
      // wait for the helper's next turn, by full path, since the helpers'
      // descriptor closes with the last of them. The facts of a pending
      // entry belong to whoever takes it: the listing is no longer const
      // for that one entry.
      uint8_t expected = kPending;
      if (round >= kPatience && state == kPending &&
          listing.states[i].compare_exchange_strong(expected, kTaken, std::memory_order_acquire)) {
        Entry& e = const_cast<Entry&>(listing.entries[i]);
        std::string path = listing.hostDir == "/" ? std::string() : listing.hostDir;
        path += '/';
        path += e.name;
        bool kept = StatEntry(AT_FDCWD, path.c_str(), job.dirSx, listing.hostDir, e, e.sx, e.stored,
                              job.xattrs);
        listing.states[i].store(kept ? kReady : kLeftOut, std::memory_order_release);
      } else if (state == kWriting) {
        sched_yield();  // a copy of a few bytes, unless its writer lost its processor
      } else {
        CpuPause();
      }
    }
    state = listing.states[i].load(std::memory_order_acquire);
  }
  return state == kReady;
}

// Starts gathering the facts of listing's entries from first on (bare of
// them are listed by name alone): with the helpers when mayHelp and the
// listing is long enough, else right here. The descriptor the names came
// from serves the statx calls; the last claimer closes it.
void GatherFacts(int dirFd, const struct statx& dirSx, size_t first, size_t bare, bool mayHelp,
                 const std::shared_ptr<Listing>& listing) {
  Listing& out = *listing;
  auto job = std::make_shared<StatJob>();
  job->listing = listing;
  job->dirFd = dirFd;
  job->dirSx = dirSx;
  job->first = first;
  job->nextClaim = first;
  job->total = out.entries.size();
  out.states = std::make_unique<std::atomic<uint8_t>[]>(out.entries.size());
  for (size_t i = 0; i < out.entries.size(); ++i)
    out.states[i].store(i < first || out.entries[i].bare ? kReady : kPending,
                        std::memory_order_relaxed);
  out.job = job;
  job->needFacts = job->total - first - bare;
  if (!mayHelp || job->needFacts < kHelpedListing || !StatHelpers::Get().Submit(job)) {
    while (job->RunOne()) {
    }
    if (int fd = job->dirFd.exchange(-1); fd >= 0) close(fd);  // every fact is in
  }
}

// Reads the names of a directory that match mask (every name for "*" and
// "*.*") and starts gathering their facts; ahead, when given, holds the
// names read ahead. dirSx is the directory's own statx. Takes over dirFd and
// closes it. subdirUse says what becomes of the names of the possible
// subdirectories. mayHelp lets the helpers gather the facts along with the
// caller (a helper reading ahead gathers them alone).
APIRET ReadListing(int dirFd, const std::string& hostDir, const struct statx& dirSx, bool withDots,
                   std::string_view mask, ListingScope scope, bool mayHelp, DirNames* ahead,
                   const std::shared_ptr<Listing>& listing, SubdirUse subdirUse) {
  Listing& out = *listing;
  out.hostDir = hostDir;
  const bool everyName = MatchesEverything(mask);
  const bool onlyDirs = scope.onlyDirs;
  // A listing without the facts of its files serves no other caller.
  out.complete = everyName && !onlyDirs && !scope.bare;
  if (withDots) {
    // Both carry the directory's own times, as the entries of a FAT
    // subdirectory do.
    for (const char* dotName : {".", ".."}) {
      Entry dot;
      dot.name = dotName;
      dot.sx = dirSx;
      dot.dotEntry = true;
      out.entries.push_back(std::move(dot));
    }
  }
  // Kept from listing to listing: most of a walk's directories are small,
  // and growing a fresh vector each time would cost more than the names.
  thread_local std::vector<NameEntry> names;
  names.clear();
  if (ahead) {
    names.swap(ahead->names);
  } else if (!ReadNames(dirFd, names)) {
    APIRET rc = os2layer::ApiRetFromErrno(errno);
    close(dirFd);
    return rc;
  }
  const size_t first = out.entries.size();
  out.entries.reserve(first + names.size());
  std::vector<std::string> subdirs;
  const bool wantPaths = subdirUse.readAhead || subdirUse.paths;
  size_t bare = 0;  // entries that need no facts
  std::string prefix = hostDir == "/" ? std::string() : hostDir;
  prefix += '/';
  for (NameEntry& n : names) {
    // A link is never listed as a directory (it could lead into a loop),
    // so only these names can be subdirectories.
    const bool mayBeDir = n.type == DT_DIR || n.type == DT_UNKNOWN;
    if (mayBeDir && subdirUse.names) subdirUse.names->push_back(n);
    // A directory whose name hides it is not read ahead: most walks never
    // enter one, and reading ahead below it (a home's .cache, a .git)
    // would keep the helpers from the directories the walk does enter. A
    // walk that enters it reads its listing itself.
    if (n.type == DT_DIR && wantPaths && n.name[0] != '.') subdirs.push_back(prefix + n.name);
    if (onlyDirs && !mayBeDir) continue;
    if (!everyName && !(scope.everyDir && mayBeDir) && !MatchMask(mask, n.name)) continue;
    Entry e;
    e.name = std::move(n.name);
    e.type = n.type;
    if (scope.bare && n.type == DT_REG) {
      // What the record shows of a file listed by name: nothing but a
      // writable regular file.
      e.bare = true;
      e.sx = {};
      e.sx.stx_mode = S_IFREG | S_IWUSR;
      ++bare;
    }
    out.entries.push_back(std::move(e));
  }

  if (out.entries.size() - first == bare) {
    close(dirFd);  // every entry is listed by name alone: no facts to gather
  } else {
    GatherFacts(dirFd, dirSx, first, bare, mayHelp, listing);
  }
  // A walk's listing of every directory is followed by its subdirectories'
  // listings of the same mask: those are read ahead whole.
  if (subdirUse.paths) {
    *subdirUse.paths = std::move(subdirs);
  } else if (subdirUse.readAhead) {
    Wish pattern;
    pattern.whole = scope.everyDir;
    if (pattern.whole) {
      pattern.mask.assign(mask);
      pattern.scope = scope;
    }
    StatHelpers::Get().ReadAhead(std::move(subdirs), pattern);
  }
  return NO_ERROR;
}

// ---------------------------------------------------------------------------
// Searches

struct Search {
  std::mutex lock;
  std::shared_ptr<const Listing> listing;
  size_t next = 0;
  std::string mask;
  bool everything = false;
  bool everyDir = false;  // FIND_EVERY_DIRECTORY: the mask is for files only
  ULONG mayHave = 0;
  ULONG mustHave = 0;
  ULONG level = 0;
};

struct SearchTable {
  std::mutex lock;
  std::map<HDIR, std::shared_ptr<Search>> open;
  HDIR next = 2;
};

SearchTable& Searches() {
  static SearchTable* table = new SearchTable;  // outlives static teardown
  return *table;
}

ULONG EntryAttributes(const Entry& e) {
  if (e.dotEntry) return AttributesOf("", e.sx.stx_mode, 0);
  return AttributesOf(e.name, e.sx.stx_mode, e.stored);
}

bool Admitted(const Search& s, const Entry& e) {
  ULONG attr = EntryAttributes(e);
  constexpr ULONG kOnlyWhenAsked = FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY;
  if (attr & kOnlyWhenAsked & ~s.mayHave) return false;
  if ((attr & s.mustHave) != s.mustHave) return false;
  if (s.everything || (s.everyDir && (attr & FILE_DIRECTORY))) return true;
  return MatchMask(s.mask, e.name);
}

size_t HeaderSize(ULONG level) {
  switch (level) {
    case FIL_STANDARD:
      return offsetof(FILEFINDBUF3, achName);
    case FIL_QUERYEASIZE:
      return offsetof(FILEFINDBUF4, achName);
    case FIL_STANDARDL:
      return offsetof(FILEFINDBUF3L, achName);
    default:
      return offsetof(FILEFINDBUF4L, achName);
  }
}

template <class Record>
void PutRecord(BYTE* at, const Entry& e, const std::string& hostDir, bool large) {
  Record rec;
  // A file listed by name alone has no times or sizes to convert.
  EntryFacts facts = e.bare ? EntryFacts{} : FactsOf(e.sx, e.name, e.stored);
  facts.attributes = EntryAttributes(e);
  FillStatus(rec, facts, large);
  rec.oNextEntryOffset = 0;
  if constexpr (requires { rec.cbList; }) {
    std::string path = hostDir == "/" ? "" : hostDir;
    path += '/';
    path += e.name;
    rec.cbList = e.dotEntry ? 4 : Fea2ListSize(EaTarget{-1, path});
  }
  rec.cchName = static_cast<UCHAR>(e.name.size());
  size_t header = offsetof(Record, achName);
  memcpy(at, &rec, header);
  memcpy(at + header, e.name.data(), e.name.size());
  at[header + e.name.size()] = 0;
}

// Fills buf with up to *count records from the search's position.
APIRET FillRecords(Search& s, PVOID buf, ULONG cbBuf, PULONG count) {
  ULONG wanted = *count;
  *count = 0;
  if (wanted == 0) return ERROR_INVALID_PARAMETER;
  BYTE* out = static_cast<BYTE*>(buf);
  const auto& entries = s.listing->entries;
  const size_t header = HeaderSize(s.level);
  // Asked for only when a size needs it: the answer reads the environment.
  std::optional<bool> large;
  auto largeFor = [&large](const Entry& e) {
    constexpr uint64_t kTwoGiB = uint64_t{1} << 31;
    if (!large && (e.sx.stx_size >= kTwoGiB || e.sx.stx_blocks * 512 >= kTwoGiB))
      large = LargeFileSupport();
    return large.value_or(false);
  };
  size_t used = 0, last = 0;
  ULONG filled = 0;
  while (filled < wanted && s.next < entries.size()) {
    const Entry& e = entries[s.next];
    if (!EntryReady(*s.listing, s.next) || !Admitted(s, e)) {
      ++s.next;
      continue;
    }
    size_t size = header + e.name.size() + 1;
    if (used + size > cbBuf) {
      if (filled == 0) return ERROR_BUFFER_OVERFLOW;
      break;
    }
    switch (s.level) {
      case FIL_STANDARD:
        PutRecord<FILEFINDBUF3>(out + used, e, s.listing->hostDir, largeFor(e));
        break;
      case FIL_QUERYEASIZE:
        PutRecord<FILEFINDBUF4>(out + used, e, s.listing->hostDir, largeFor(e));
        break;
      case FIL_STANDARDL:
        PutRecord<FILEFINDBUF3L>(out + used, e, s.listing->hostDir, largeFor(e));
        break;
      default:
        PutRecord<FILEFINDBUF4L>(out + used, e, s.listing->hostDir, largeFor(e));
        break;
    }
    if (filled > 0) {
      ULONG offset = static_cast<ULONG>(used - last);
      memcpy(out + last, &offset, sizeof offset);
    }
    last = used;
    used += (size + 3) & ~size_t{3};  // the next record starts 4-byte aligned
    ++filled;
    ++s.next;
  }
  *count = filled;
  return filled == 0 ? ERROR_NO_MORE_FILES : NO_ERROR;
}

// Splits a search path into the OS/2 directory and the name mask.
APIRET SplitSearchPath(std::string_view searchPath, std::string& dir, std::string& mask) {
  size_t sep = searchPath.find_last_of("\\/");
  std::string_view dirPart, maskPart;
  if (sep != std::string_view::npos) {
    dirPart = searchPath.substr(0, sep + 1);
    maskPart = searchPath.substr(sep + 1);
  } else if (searchPath.size() >= 2 && searchPath[1] == ':') {
    dirPart = searchPath.substr(0, 2);
    maskPart = searchPath.substr(2);
  } else {
    dirPart = ".";
    maskPart = searchPath;
  }
  if (maskPart.size() >= CCHMAXPATHCOMP) return ERROR_FILENAME_EXCED_RANGE;
  if (APIRET rc = os2layer::AbsoluteOs2Path(dirPart, dir)) return rc;
  size_t full = dir.size() + (dir.back() == '\\' ? 0 : 1) + maskPart.size();
  if (full >= CCHMAXPATH) return ERROR_FILENAME_EXCED_RANGE;
  mask.assign(maskPart);
  return NO_ERROR;
}

// The one entry a search name without wildcards names.
APIRET ExactListing(const std::string& os2Dir, const std::string& mask, Listing& out) {
  std::string full = os2Dir;
  if (full.back() != '\\') full += '\\';
  full += mask;
  std::string host;
  APIRET rc = os2layer::HostPathFromOs2(full, os2layer::Lookup::Existing, host);
  if (rc != NO_ERROR) return rc;
  Entry e;
  if (!StatPath(host, e.sx)) return ERROR_FILE_NOT_FOUND;  // a dangling link
  e.name.assign(BaseName(host));
  if (!os2layer::IsExpressibleName(e.name)) return ERROR_FILE_NOT_FOUND;
  e.stored = ReadStoredAttributes(-1, host);
  size_t slash = host.find_last_of('/');
  out.hostDir = slash == 0 ? "/" : host.substr(0, slash);
  out.entries.push_back(std::move(e));
  return NO_ERROR;
}

// When the walk on this thread began. A walk's listings follow each other
// closely; a listing after a pause begins a new walk (a new search, or the
// same one after a long content test, which only costs more checks).
std::chrono::steady_clock::time_point WalkBegan(std::chrono::steady_clock::time_point now) {
  constexpr auto kPause = std::chrono::milliseconds(20);
  thread_local std::chrono::steady_clock::time_point began, last;
  if (last == std::chrono::steady_clock::time_point{} || now - last > kPause) began = now;
  last = now;
  return began;
}

APIRET DirectoryListing(const std::string& os2Dir, const std::string& mask, ListingScope scope,
                        std::shared_ptr<const Listing>& listing) {
  const bool onlyDirs = scope.onlyDirs;
  uint64_t generation = namespaceGeneration.load();
  auto now = std::chrono::steady_clock::now();
  ListingCache& cache = lastListing;
  struct statx dirSx;
  bool root = os2Dir.size() <= 3;
  // Nearly all listings are of directories whose names are spelt as they
  // are: the directory is taken by that spelling (a listing read ahead is
  // found by it, or the open finds it), and only a directory missing by it
  // is looked up name by name.
  std::string hostDir;
  APIRET rc = os2layer::ExactHostPathFromOs2(os2Dir, hostDir);
  if (rc != NO_ERROR) return rc;
  // A walk's listing read ahead whole serves as it is: no open, no read.
  // With one processor nothing is read ahead.
  const bool walkAhead = scope.everyDir && !root && os2layer::SeveralProcessors();
  bool beingRead = false;  // by a helper, who asks for the subdirectories
  if (walkAhead) {
    const auto walkBegan = WalkBegan(now);
    std::shared_ptr<DirNames> ahead =
        StatHelpers::Get().TakeNames(hostDir, generation, now, &beingRead);
    // Read since this walk began, it is as fresh as a read now would be, as
    // far as the walk can tell; one read before, in an earlier walk, serves
    // only if the directory is still as it was then.
    if (ahead && ahead->listing && ahead->mask == mask && ahead->scope == scope &&
        (ahead->readAt >= walkBegan ||
         (statx(AT_FDCWD, hostDir.c_str(), kStatxFlags, kDirMask, &dirSx) == 0 &&
          ahead->identity == IdentityOf(dirSx)))) {
      listing = std::move(ahead->listing);
      return NO_ERROR;
    }
  }
  if (MatchesEverything(mask) && cache.listing && cache.listing->hostDir == hostDir &&
      cache.generation == generation && now - cache.readAt < kCacheLifetime &&
      statx(AT_FDCWD, hostDir.c_str(), kStatxFlags, kDirMask, &dirSx) == 0 &&
      cache.identity == IdentityOf(dirSx)) {
    listing = std::move(cache.listing);  // one reuse: the walker's second pass
    cache = ListingCache{};
    return NO_ERROR;
  }
  int fd = open(hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && (errno == ENOTDIR || errno == ENOENT)) {
    rc = os2layer::HostPathFromOs2(os2Dir, os2layer::Lookup::Existing, hostDir);
    if (rc == ERROR_FILE_NOT_FOUND) rc = ERROR_PATH_NOT_FOUND;
    if (rc != NO_ERROR) return rc;
    fd = open(hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  if (fd < 0)
    return errno == ENOTDIR || errno == ENOENT ? ERROR_PATH_NOT_FOUND
                                               : os2layer::ApiRetFromErrno(errno);
  if (statx(fd, "", AT_EMPTY_PATH | kStatxFlags, kDirMask, &dirSx) != 0) {
    rc = os2layer::ApiRetFromErrno(errno);
    close(fd);
    return rc;
  }
  auto fresh = std::make_shared<Listing>();
  const DirIdentity identity = IdentityOf(dirSx);
  DirNamesCache& kept = lastDirNames;
  std::shared_ptr<DirNames> ahead;
  bool fromKept = false;
  if (onlyDirs && kept.hostDir == hostDir && kept.generation == generation &&
      now - kept.readAt < kCacheLifetime && kept.identity == identity) {
    ahead = std::make_shared<DirNames>();
    ahead->names = std::move(kept.names);
    fromKept = true;
  } else if (!walkAhead) {
    // (A walk's read-ahead was asked for above, and each read serves once:
    // nothing is left to take.)
    ahead = StatHelpers::Get().TakeNames(hostDir, generation, now);
    if (ahead && (ahead->listing || ahead->identity != identity))
      ahead = nullptr;  // read whole for another mask (no names kept), or changed since
  }
  kept = DirNamesCache{};  // one reuse, like the complete listing
  std::vector<NameEntry> dirNames;
  // Names that came from this thread's own keeping were read ahead already,
  // and a helper that reads the directory asks for its subdirectories.
  SubdirUse subdirUse;
  subdirUse.names = fromKept || onlyDirs || scope.everyDir ? nullptr : &dirNames;
  subdirUse.readAhead = !fromKept && !(scope.everyDir && beingRead);
  rc = ReadListing(fd, hostDir, dirSx, !root, mask, scope, true, ahead.get(), fresh,
                   subdirUse);  // closes fd
  if (rc != NO_ERROR) return rc;
  // A listing of every directory needs no directories-only listing after it.
  if (!fresh->complete && !onlyDirs && !scope.everyDir) {
    kept.hostDir = hostDir;
    kept.names = std::move(dirNames);
    kept.identity = identity;
    kept.generation = generation;
    kept.readAt = now;
  }
  if (fresh->complete) {
    cache.listing = fresh;
    cache.identity = identity;
    cache.generation = generation;
    cache.readAt = now;
  }
  listing = std::move(fresh);
  return NO_ERROR;
}

}  // namespace

void NoteNamespaceChange() { namespaceGeneration.fetch_add(1); }

bool MatchMask(std::string_view mask, std::string_view name) {
  if (MatchesEverything(mask)) return true;
  if (Glob(mask, name)) return true;
  // "NAME.*" also takes a name without any extension.
  if (mask.size() >= 2 && mask.substr(mask.size() - 2) == ".*" &&
      name.find('.') == std::string_view::npos)
    return Glob(mask.substr(0, mask.size() - 2), name);
  return false;
}

bool LastComponentHasWildcards(std::string_view path) {
  size_t sep = path.find_last_of("\\/:");
  return HasWildcards(sep == std::string_view::npos ? path : path.substr(sep + 1));
}

}  // namespace os2dos

using namespace os2dos;

extern "C" {

APIRET DosFindFirst(PCSZ pszSearchPath, PHDIR phdir, ULONG flAttribute, PVOID pfindbuf, ULONG cbBuf,
                    PULONG pcFileNames, ULONG ulInfoLevel) {
  return Guarded([&]() -> APIRET {
    if (pszSearchPath == nullptr || phdir == nullptr || pcFileNames == nullptr ||
        pfindbuf == nullptr)
      return ERROR_INVALID_PARAMETER;
    if (ulInfoLevel != FIL_STANDARD && ulInfoLevel != FIL_QUERYEASIZE &&
        ulInfoLevel != FIL_STANDARDL && ulInfoLevel != FIL_QUERYEASIZEL)
      return ERROR_INVALID_LEVEL;
    const ULONG wanted = *pcFileNames;
    *pcFileNames = 0;  // what a failing call reports
    SearchTable& table = Searches();
    HDIR requested = *phdir;
    if (requested != HDIR_CREATE && requested != HDIR_SYSTEM) {
      std::lock_guard guard(table.lock);
      if (!table.open.count(requested)) return ERROR_INVALID_HANDLE;
    }
    // A handle given again starts a new search: its old one ends here.
    if (requested != HDIR_CREATE) {
      std::lock_guard guard(table.lock);
      table.open.erase(requested);
    }

    auto search = std::make_shared<Search>();
    search->level = ulInfoLevel;
    ULONG mustHave = (flAttribute >> 8) & kAllAttributeBits;
    search->mustHave = mustHave;
    search->mayHave = (flAttribute & kAllAttributeBits) | mustHave;

    std::string dir, mask;
    if (APIRET rc = SplitSearchPath(pszSearchPath, dir, mask)) return rc;
    if (mask.empty()) return ERROR_NO_MORE_FILES;
    search->mask = mask;
    search->everything = MatchesEverything(mask);
    search->everyDir = (flAttribute & FIND_EVERY_DIRECTORY) != 0;
    if (HasWildcards(mask)) {
      ListingScope scope{(mustHave & FILE_DIRECTORY) != 0, search->everyDir,
                         (flAttribute & FIND_NAMES_ONLY) != 0};
      if (APIRET rc = DirectoryListing(dir, mask, scope, search->listing)) return rc;
    } else {
      auto exact = std::make_shared<Listing>();
      if (APIRET rc = ExactListing(dir, mask, *exact)) return rc;
      search->everything = true;  // the name was matched by the lookup
      search->listing = std::move(exact);
    }
    *pcFileNames = wanted;
    APIRET rc = FillRecords(*search, pfindbuf, cbBuf, pcFileNames);
    if (rc != NO_ERROR)
      return rc == ERROR_NO_MORE_FILES && !HasWildcards(mask) ? ERROR_FILE_NOT_FOUND : rc;

    std::lock_guard guard(table.lock);
    HDIR handle = requested;
    if (handle == HDIR_CREATE) {
      do {
        handle = table.next++;
        if (table.next == HDIR_CREATE) table.next = 2;
      } while (handle == HDIR_SYSTEM || handle == 0 || table.open.count(handle));
    }
    table.open[handle] = std::move(search);
    *phdir = handle;
    return NO_ERROR;
  });
}

APIRET DosFindNext(HDIR hDir, PVOID pfindbuf, ULONG cbfindbuf, PULONG pcFilenames) {
  return Guarded([&]() -> APIRET {
    if (pfindbuf == nullptr || pcFilenames == nullptr) return ERROR_INVALID_PARAMETER;
    std::shared_ptr<Search> search;
    {
      SearchTable& table = Searches();
      std::lock_guard guard(table.lock);
      auto it = table.open.find(hDir);
      if (it == table.open.end()) return ERROR_INVALID_HANDLE;
      search = it->second;
    }
    std::lock_guard guard(search->lock);
    return FillRecords(*search, pfindbuf, cbfindbuf, pcFilenames);
  });
}

APIRET DosFindClose(HDIR hDir) {
  return Guarded([&]() -> APIRET {
    SearchTable& table = Searches();
    std::lock_guard guard(table.lock);
    return table.open.erase(hDir) ? NO_ERROR : ERROR_INVALID_HANDLE;
  });
}

}  // extern "C"
