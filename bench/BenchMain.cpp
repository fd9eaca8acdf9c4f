// SPDX-License-Identifier: GPL-3.0-or-later
// The benchmarks run inside a Qt application, as Quorvel's code does.
#include <QCoreApplication>

#include <benchmark/benchmark.h>

int main(int argc, char* argv[]) {
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
