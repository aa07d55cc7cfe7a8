// A fixture standing on drive C: that builds real archives with the host's
// Info-ZIP zip from files below c/src.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "host_spawn.h"
#include "layer_run.h"
#include "os2/fixture.h"

class ZipFixture : public LayerFixture {
 protected:
  void SetUp() override {
    LayerFixture::SetUp();
    ASSERT_TRUE(layertest::StandOnC());
  }

  void Zip(const std::string& archive, const std::vector<std::string>& names) {
    std::vector<std::string> argv{"/usr/bin/zip", "-q", archive};
    argv.insert(argv.end(), names.begin(), names.end());
    hostspawn::Options o;
    o.cwd = Host("c/src");
    std::filesystem::create_directories(std::filesystem::path(archive).parent_path());
    hostspawn::Captured run;
    ASSERT_TRUE(hostspawn::RunCaptured(argv, o, run));
    ASSERT_EQ(run.code, 0) << run.err;
  }
};
