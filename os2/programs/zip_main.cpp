// zip.exe: changing members of an archive on libzip, behind OS/2 paths.
//
//   zip.exe [-q] -d ARCHIVE MEMBER...   deletes the members
//   zip.exe [-q] -f ARCHIVE MEMBER...   freshens them from the files of the
//                                       same relative paths when those are newer
//   zip.exe [-q] -u ARCHIVE NAME...     as -f, and adds files not yet members
//
// Every name after the archive is an exact member path ('\' and '/' alike),
// never an option or a pattern, whatever it begins with; every entry of that
// name is changed. The changed archive is written by libzip to a temporary
// file beside it and renamed over it, so a failed write (a full disk) leaves
// the old archive. Result codes as Info-ZIP's zip: 0 done, 12 nothing to do,
// 13 no such archive, 14 the archive could not be written, 16 bad options,
// 18 a file could not be read.
//
// Other command lines (creating archives, adding files) go to the host's
// Info-ZIP zip, with a name that begins with '-' passed as "./-..." so that
// it stays a file name.
#include <sys/stat.h>

#include <csignal>
#include <set>
#include <string>
#include <vector>

#include "host_spawn.h"
#include "program_support.h"
#include "zip_directory.h"

namespace {

constexpr const char* kProgram = "zip";
constexpr const char* kHostZip = "/usr/bin/zip";
constexpr int kNothingToDo = 12;
constexpr int kNoArchive = 13;
constexpr int kWriteFailed = 14;
constexpr int kZipParameterError = 16;
constexpr int kCannotRead = 18;
constexpr int kZipSystemError = 18;
constexpr uint16_t kExtendedTimeStamp = 0x5455;

const std::set<std::string> kOptionsWithValue = {"-b", "-n",  "-t",  "-tt", "-P",  "-Z", "-s",
                                                 "-O", "-sp", "-sb", "-la", "-lf", "-ds"};
const std::set<std::string> kOptionsWithPath = {"-b", "-O", "-lf"};

std::string ArchiveHostPath(const std::string& archive, bool& ok) {
  std::string host = archive;
  ok = true;
  if ((programs::IsDrivePath(archive) || archive.find('\\') != std::string::npos) &&
      programs::HostPathForOutput(archive, host) != NO_ERROR) {
    programs::Complain(kProgram, "cannot use the archive path " + archive);
    ok = false;
  }
  return host;
}

// The extended time stamp of a replaced member, in both headers.
void SetTimeStamp(zip_t* za, zip_uint64_t index, time_t mtime) {
  const auto t = static_cast<uint32_t>(mtime);
  const zip_uint8_t data[5] = {1, static_cast<zip_uint8_t>(t), static_cast<zip_uint8_t>(t >> 8),
                               static_cast<zip_uint8_t>(t >> 16),
                               static_cast<zip_uint8_t>(t >> 24)};
  zip_file_extra_field_delete_by_id(za, index, kExtendedTimeStamp, ZIP_EXTRA_FIELD_ALL,
                                    ZIP_FL_CENTRAL | ZIP_FL_LOCAL);
  zip_file_extra_field_set(za, index, kExtendedTimeStamp, ZIP_EXTRA_FIELD_NEW, data, sizeof data,
                           ZIP_FL_CENTRAL | ZIP_FL_LOCAL);
  zip_file_set_mtime(za, index, mtime, 0);
}

// Puts the file's data into the entry (replace) or a new entry; false with
// a message when libzip refuses.
bool StoreFile(zip_t* za, const std::string& file, const struct stat& st, zip_int64_t index,
               const std::string& storedName) {
  zip_source_t* source = zip_source_file(za, file.c_str(), 0, 0);
  if (!source) {
    programs::Complain(kProgram, file + ": " + zip_strerror(za));
    return false;
  }
  if (index >= 0) {
    if (zip_file_replace(za, static_cast<zip_uint64_t>(index), source, 0) != 0) {
      zip_source_free(source);
      programs::Complain(kProgram, storedName + ": " + zip_strerror(za));
      return false;
    }
  } else {
    index = zip_file_add(za, storedName.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(source);
      programs::Complain(kProgram, storedName + ": " + zip_strerror(za));
      return false;
    }
  }
  const auto at = static_cast<zip_uint64_t>(index);
  zip_set_file_compression(za, at, ZIP_CM_DEFAULT, 0);
  zip_file_set_external_attributes(za, at, 0, ziparchive::kHostUnix,
                                   static_cast<zip_uint32_t>(st.st_mode) << 16);
  SetTimeStamp(za, at, st.st_mtime);
  return true;
}

int ChangeMembers(char mode, const std::string& archive, const std::vector<std::string>& names) {
  bool ok = false;
  const std::string host = ArchiveHostPath(archive, ok);
  if (!ok) return kZipParameterError;
  struct stat ast {};
  if (stat(host.c_str(), &ast) != 0) {
    programs::Complain(kProgram, "no such archive: " + archive);
    return kNoArchive;
  }
  ziparchive::Archive zip;
  std::vector<ziparchive::Entry> entries;
  std::string error;
  if (!ziparchive::Open(host, 0, zip, error) || !ziparchive::ReadDirectory(zip, entries, error)) {
    programs::Complain(kProgram, archive + ": " + error);
    return kNoArchive;
  }
  zip_t* za = zip.get();
  bool changed = false;
  for (const std::string& name : names) {
    const std::string key = ziparchive::DisplayName(name);
    std::vector<const ziparchive::Entry*> matching;
    for (const auto& e : entries) {
      const std::string stored = ziparchive::DisplayName(e.storedName);
      if (stored == key || stored == key + "/") matching.push_back(&e);
    }
    if (mode == 'd') {
      if (matching.empty()) programs::Complain(kProgram, "name not matched: " + name);
      for (const auto* e : matching) {
        if (zip_delete(za, e->index) != 0) {
          programs::Complain(kProgram, name + ": " + zip_strerror(za));
          return kWriteFailed;
        }
        changed = true;
      }
      continue;
    }
    // The file of the same relative path; a path leading elsewhere is not
    // taken from a member's name.
    const std::string file = programs::HostArgument(name, true);
    struct stat st {};
    if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
      if (!matching.empty() || mode == 'u')
        programs::Complain(kProgram, "name not matched: " + name);
      continue;
    }
    if (matching.empty() && mode == 'u' && key.find("..") == std::string::npos && key[0] != '/') {
      if (!StoreFile(za, file, st, -1, key)) return kCannotRead;
      changed = true;
    }
    for (const auto* e : matching) {
      // Newer in the two-second steps of the packed time, as zip compares.
      if (st.st_mtime / 2 <= e->ModificationTime() / 2) continue;
      if (!StoreFile(za, file, st, static_cast<zip_int64_t>(e->index), e->storedName))
        return kCannotRead;
      changed = true;
    }
  }
  if (!changed) {
    programs::Complain(kProgram, "nothing to do");
    return kNothingToDo;
  }
  zip_t* commit = zip.release();
  if (zip_close(commit) != 0) {
    programs::Complain(kProgram, "cannot write " + archive + ": " + zip_strerror(commit));
    zip_discard(commit);  // the old archive stays as it was
    return kWriteFailed;
  }
  return 0;
}

int RunHostZip(const std::vector<std::string>& args) {
  std::vector<std::string> hostArgs{kHostZip};
  size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.size() > 1 && a[0] == '-') {
      // Options that make zip run a command line are not passed on.
      if (a.rfind("-TT", 0) == 0 || a.rfind("--unzip-command", 0) == 0) {
        programs::Complain(kProgram, "option " + a + " is not taken");
        return kZipParameterError;
      }
      hostArgs.push_back(a);
      if (kOptionsWithValue.count(a) && i + 1 < args.size()) {
        ++i;
        hostArgs.push_back(kOptionsWithPath.count(a) ? programs::HostArgument(args[i], true)
                                                     : args[i]);
      }
      continue;
    }
    break;
  }
  if (i >= args.size()) {
    programs::Complain(kProgram, "usage: zip [options] ARCHIVE [NAME...]");
    return kZipParameterError;
  }
  bool ok = false;
  const std::string archive = ArchiveHostPath(args[i], ok);
  if (!ok) return kZipParameterError;
  hostArgs.push_back(archive[0] == '-' ? "./" + archive : archive);
  for (++i; i < args.size(); ++i) {
    std::string name = programs::HostArgument(args[i], true);
    hostArgs.push_back(name[0] == '-' ? "./" + name : name);
  }
  pid_t pid = hostspawn::Spawn(hostArgs, {});
  if (pid < 0) {
    programs::Complain(kProgram, std::string("cannot start ") + kHostZip);
    return kZipSystemError;
  }
  return hostspawn::Wait(pid);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    // A file-size limit shows as a failed write, reported and cleaned up,
    // instead of ending the process half-way.
    std::signal(SIGXFSZ, SIG_IGN);
    std::vector<std::string> args = programs::TailArguments(argc, argv);
    char mode = 0;
    size_t i = 0;
    for (; i < args.size() && args[i].size() > 1 && args[i][0] == '-'; ++i) {
      const std::string& a = args[i];
      if (a == "-d" || a == "-f" || a == "-u") mode = a[1];
    }
    if (!mode) return RunHostZip(args);
    std::vector<std::string> names;
    for (size_t k = 0; k < i; ++k) {
      const std::string& a = args[k];
      if (a != "-d" && a != "-f" && a != "-u" && a != "-q" && a != "-FS") {
        programs::Complain(kProgram, "option " + a + " is not taken with -d, -f or -u");
        return kZipParameterError;
      }
    }
    if (i >= args.size() || i + 1 >= args.size()) {
      programs::Complain(kProgram, "usage: zip -d|-f|-u ARCHIVE MEMBER...");
      return kZipParameterError;
    }
    names.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
    return ChangeMembers(mode, args[i], names);
  } catch (...) {
    programs::Complain(kProgram, "out of memory");
    return kZipSystemError;
  }
}
