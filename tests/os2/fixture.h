// A temporary system for one test: its own prefix and drive table below the
// build tree (a file system with extended attributes), files with attributes,
// extended attributes, times and sizes, and a printout of the tree when the
// test fails.
#pragma once

#include <gtest/gtest.h>
#include <os2layer.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class LayerFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Host path of a file below the fixture's root ("c/DIR/a.txt").
  std::string Host(std::string_view rel) const;

  // Replaces the drive table; "{root}" in spec stands for the fixture's root.
  // The default table is "C={root}/c,boot;D={root}/d".
  void UseDrives(std::string spec);

  void MakeDir(std::string_view rel);
  void MakeFile(std::string_view rel, std::string_view content = "");
  // Creates a file of the given size without writing its blocks.
  void MakeSparseFile(std::string_view rel, int64_t size);
  void SetXattr(std::string_view rel, std::string_view name, std::string_view value);
  void SetModeBits(std::string_view rel, unsigned mode);
  // Sets last write (and access) time from local calendar values.
  void SetLocalMtime(std::string_view rel, int year, int month, int day, int hour, int minute,
                     int second);
  std::string ReadFile(std::string_view rel) const;
  bool Exists(std::string_view rel) const;
  // Value of the extended attribute user.<name>; nullopt when absent.
  std::optional<std::string> GetXattr(std::string_view rel, std::string_view name) const;
  unsigned ModeBits(std::string_view rel) const;

  // Mounts a fresh file system of this type ("tmpfs", "ramfs", ...) on the
  // directory rel, visible to this test process only (its own mount
  // namespace); unmounted at teardown. False when the host does not allow it:
  // the test then skips.
  bool MountPrivateFs(std::string_view rel, const char* type);

  // A listing of the fixture tree: one line per entry with mode, size and
  // extended attribute names.
  std::string Tree() const;

  std::string root;  // host directory of this test

 private:
  std::vector<std::string> mounts_;
};

// An FEA2LIST of (name, value) pairs laid out as the program builds one:
// records 4-byte aligned, each name NUL-terminated before its value.
std::vector<char> MakeFea2List(const std::vector<std::pair<std::string, std::string>>& eas);
