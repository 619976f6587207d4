/*
 * Checks that the database text built into the executable equals its source file, and that db()
 * gives concurrent callers one shared object.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <latch>
#include <sstream>
#include <thread>
#include <vector>

#include "process_scanner/games_db.hpp"

namespace corvel::process_scanner {
namespace {

std::string file_bytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// CORVEL_EMBEDDED_FILE names the file this executable was built with.
TEST(EmbeddedDb, IsTheFileByteForByteAndLoadsOnceForConcurrentCallers) {
  const std::string file = file_bytes(CORVEL_EMBEDDED_FILE);
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(embedded_db_text(), file);

  constexpr int kThreads = 8;
  // The latch holds the threads back until all eight have arrived, so their calls to db() overlap.
  std::latch start(kThreads);
  std::vector<const Db*> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      // Each thread writes only its own slot, and the joins come before the reads, so no lock is
      // needed.
      seen[t] = &db();
    });
  for (auto& t : threads) t.join();
  for (const Db* d : seen) EXPECT_EQ(d, seen[0]);

  const Db direct = load_db(file);
  EXPECT_EQ(seen[0]->apps.size(), direct.apps.size());
  EXPECT_EQ(seen[0]->exe.size(), direct.exe.size());
}

}  // namespace
}  // namespace corvel::process_scanner
