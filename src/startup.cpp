/*
 * Sets environment variables for the web view and builds the application context on a thread with
 * a larger stack. create_context passes a job record to run_context_job, joins the thread, then
 * takes the context or the failure text from the record. Failures end the process, with status 1
 * through fatal or 101 when the builder throws.
 */
#include "startup.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

namespace corvel {
namespace {

void set_env(const char* name, const char* value) {
  if (::setenv(name, value, 1) != 0) fatal(std::string("could not set ") + name + "=" + value);
}

// Lives on create_context's stack, which the join keeps valid for the thread. An empty result
// means the builder threw.
struct ContextJob {
  const std::function<AppContext()>* builder;
  std::optional<AppContext> result;
  std::string failure;
};

// An exception leaving a thread's start routine would terminate the process, so it is turned into
// text here.
void* run_context_job(void* p) {
  auto* job = static_cast<ContextJob*>(p);
  try {
    job->result.emplace((*job->builder)());
  } catch (const std::exception& e) {
    job->failure = e.what();
  } catch (...) {
    job->failure = "unknown error";
  }
  return nullptr;
}

}  // namespace

void fatal(const std::string& message) {
  std::fprintf(stderr, "[Corvel] %s\n", message.c_str());
  std::fflush(stdout);
  std::exit(1);
}

void prepare_environment() {
  set_env("WEBKIT_DISABLE_DMABUF_RENDERER", "1");
  // Only the variable's presence counts; even "0" disables compositing.
  if (std::getenv("CORVEL_DISABLE_COMPOSITING") != nullptr) {
    set_env("WEBKIT_DISABLE_COMPOSITING_MODE", "1");
    std::printf("[Linux] Accelerated compositing disabled via CORVEL_DISABLE_COMPOSITING\n");
    std::fflush(stdout);
  }
}

AppContext create_context(const std::function<AppContext()>& builder) {
  ContextJob job{&builder, std::nullopt, {}};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_t thread;
  if (pthread_attr_setstacksize(&attr, 8 * 1024 * 1024) != 0 ||
      pthread_create(&thread, &attr, run_context_job, &job) != 0) {
    pthread_attr_destroy(&attr);
    fatal("unable to create thread with 8MiB stack");
  }
  pthread_attr_destroy(&attr);
  pthread_setname_np(thread, "gen-context");
  pthread_join(thread, nullptr);
  if (!job.result) {
    std::fprintf(stderr, "[Corvel] The generated application context panicked during creation: %s\n",
                 job.failure.c_str());
    std::fflush(stderr);
    std::exit(101);
  }
  return std::move(*job.result);
}

}  // namespace corvel
