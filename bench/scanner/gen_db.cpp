// Writes the synthetic full-size games database to a file (or standard output).
#include <cstdio>
#include <fstream>
#include <iostream>

#include "synthetic_db.hpp"

int main(int argc, char** argv) {
  const std::string text = corvel::bench::synthetic_db().text;
  if (argc < 2) {
    std::cout << text;
    return 0;
  }
  std::ofstream out(argv[1], std::ios::binary);
  out << text;
  if (!out) {
    std::cerr << "[scanner] cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
