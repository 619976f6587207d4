// A stand-in game process: a few threads that wait until the test ends it.
#include <chrono>
#include <thread>
#include <vector>

int main() {
  std::vector<std::jthread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([] { std::this_thread::sleep_for(std::chrono::seconds(120)); });
  std::this_thread::sleep_for(std::chrono::seconds(120));
}
