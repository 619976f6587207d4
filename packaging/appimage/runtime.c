// The AppImage runtime: an ELF executable with the program's SquashFS image appended after its
// own end. It mounts the image read-only through FUSE (or extracts it when FUSE is not usable),
// runs AppRun from it as a child, serves the mount until that child has ended and returns the
// child's status.
#define _GNU_SOURCE
#include <elf.h>
#include <endian.h>
#include <errno.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <ftw.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fuse3/fuse_log.h>
#include <squashfuse/ll.h>

#define SELF "/proc/self/exe"
#define PREFIX "--appimage-"

static const char* image_path;  // canonical path of the image, for APPIMAGE
static int sig_pipe[2] = {-1, -1};

static void fail_line(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  fputs("corvel: ", stderr);
  vfprintf(stderr, fmt, ap);
  fputc('\n', stderr);
  va_end(ap);
}

// libfuse reports a failed mount attempt on its own; the fall-back to extraction is the answer.
static void quiet_fuse_log(enum fuse_log_level level, const char* fmt, va_list ap) {
  (void)level;
  (void)fmt;
  (void)ap;
}

// The image starts where the ELF ends: after the section header table, and never inside
// a segment.
static int elf_end(int fd, off_t* out) {
  Elf64_Ehdr eh;
  if (pread(fd, &eh, sizeof eh, 0) != (ssize_t)sizeof eh ||
      memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64)
    return -1;
  uint64_t end = eh.e_shoff + (uint64_t)eh.e_shentsize * eh.e_shnum;
  for (unsigned i = 0; i < eh.e_phnum; i++) {
    Elf64_Phdr ph;
    if (pread(fd, &ph, sizeof ph, (off_t)(eh.e_phoff + (uint64_t)i * eh.e_phentsize)) !=
        (ssize_t)sizeof ph)
      return -1;
    if (ph.p_offset + ph.p_filesz > end) end = ph.p_offset + ph.p_filesz;
  }
  *out = (off_t)end;
  return 0;
}

static int open_image(int fd, off_t offset, sqfs_ll* ll) {
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_size <= offset) {
    fail_line("no image is appended to %s", image_path);
    return -1;
  }
  // A cut-off download keeps its superblock; the length recorded there tells.
  struct squashfs_super_block sb;
  if (pread(fd, &sb, sizeof sb, offset) != (ssize_t)sizeof sb ||
      le32toh(sb.s_magic) != SQUASHFS_MAGIC) {
    fail_line("the image in %s is damaged or not a SquashFS image", image_path);
    return -1;
  }
  const uint64_t used = le64toh(sb.bytes_used);
  if ((uint64_t)(st.st_size - offset) < used) {
    fail_line("the image in %s is truncated (%lld of %llu bytes)", image_path,
              (long long)(st.st_size - offset), (unsigned long long)used);
    return -1;
  }
  if (sqfs_init(&ll->fs, fd, (size_t)offset) != SQFS_OK) {
    fail_line("the image in %s is damaged or not a SquashFS image", image_path);
    return -1;
  }
  if (sqfs_ll_init(ll) != SQFS_OK) {
    fail_line("the image in %s cannot be read", image_path);
    return -1;
  }
  return 0;
}

// --- extraction ---------------------------------------------------------------------------

// The extraction's root, and the symbolic link under it (or the root itself) that it would
// have had to write through; empty while there is none.
static const char* extract_root = "";
static char link_in_the_way[PATH_MAX];

// Whether `name` in folder fd, at the first len bytes of rel, is a symbolic link; noted as
// the refusal's reason when it is.
static int note_link(int fd, const char* name, const char* rel, size_t len) {
  struct stat st;
  if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode)) return 0;
  snprintf(link_in_the_way, sizeof link_in_the_way, "%s%s%.*s", extract_root, len ? "/" : "",
           (int)len, rel);
  errno = ELOOP;
  return 1;
}

// Opens the folder at the first len bytes of rel under rootfd one part at a time, never
// following a symbolic link (as unsquashfs does), so a tree already there cannot send the files
// elsewhere; missing folders are made when asked.
static int open_under(int rootfd, const char* rel, size_t len, int make) {
  int fd = dup(rootfd);
  for (size_t at = 0; fd >= 0 && at < len;) {
    size_t end = at;
    while (end < len && rel[end] != '/') end++;
    char part[NAME_MAX + 1];
    if (end - at > NAME_MAX) {
      close(fd);
      errno = ENAMETOOLONG;
      return -1;
    }
    memcpy(part, rel + at, end - at);
    part[end - at] = '\0';
    int next = openat(fd, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0 && errno == ENOENT && make && (mkdirat(fd, part, 0755) == 0 || errno == EEXIST))
      next = openat(fd, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      int e = errno;
      if (!note_link(fd, part, rel, end)) errno = e;
    }
    close(fd);
    fd = next;
    at = end + 1;
  }
  return fd;
}

static int write_file(sqfs* fs, sqfs_inode* inode, int dir, const char* name, mode_t mode) {
  unlinkat(dir, name, 0);
  int out = openat(dir, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out < 0) return -1;
  static char buf[1 << 20];
  uint64_t size = inode->xtra.reg.file_size;
  for (uint64_t at = 0; at < size;) {
    sqfs_off_t n = (sqfs_off_t)(size - at < sizeof buf ? size - at : sizeof buf);
    if (sqfs_read_range(fs, inode, (sqfs_off_t)at, &n, buf) != SQFS_OK || n <= 0) goto bad;
    for (sqfs_off_t done = 0; done < n;) {
      ssize_t w = write(out, buf + done, (size_t)(n - done));
      if (w < 0) goto bad;
      done += w;
    }
    at += (uint64_t)n;
  }
  if (fchmod(out, mode) != 0 || close(out) != 0) return -1;
  return 0;
bad:
  close(out);
  return -1;
}

// A folder of the image at its place: made, or one already there (never a link to one).
static int make_folder(int dir, const char* name, const char* rel) {
  if (mkdirat(dir, name, 0700) == 0) return 0;
  if (errno != EEXIST || note_link(dir, name, rel, strlen(rel))) return -1;
  struct stat st;
  if (fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return -1;
  if (!S_ISDIR(st.st_mode)) {
    errno = ENOTDIR;
    return -1;
  }
  return 0;
}

static int make_link(sqfs* fs, sqfs_inode* inode, int dir, const char* name) {
  size_t n = inode->xtra.symlink_size + 1;
  char* target = malloc(n);
  int status = -1;
  if (target && sqfs_readlink(fs, inode, target, &n) == SQFS_OK) {
    unlinkat(dir, name, 0);
    status = symlinkat(target, dir, name);
  }
  free(target);
  return status;
}

struct dir_mode {
  char* rel;
  mode_t mode;
};

// Extracts the entries whose path matches pattern (all when NULL) under root, a folder that
// must not itself be a link. Folders get their modes last, so read-only ones can still be
// filled. A refusal to write through a link fails with ELOOP and names it in link_in_the_way.
static int extract(sqfs* fs, const char* root, const char* pattern) {
  extract_root = root;
  link_in_the_way[0] = '\0';
  int rootfd = open(root, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (rootfd < 0) {
    int e = errno;
    if (!note_link(AT_FDCWD, root, "", 0)) errno = e;
    return -1;
  }
  sqfs_traverse trv;
  sqfs_err err = SQFS_OK;
  struct dir_mode* dirs = NULL;
  size_t ndirs = 0, capdirs = 0;
  int status = 0;
  if (sqfs_traverse_open(&trv, fs, sqfs_inode_root(fs)) != SQFS_OK) {
    close(rootfd);
    return -1;
  }
  while (status == 0 && sqfs_traverse_next(&trv, &err)) {
    if (trv.dir_end) continue;
    const char* rel = trv.path;
    const char* name = sqfs_dentry_name(&trv.entry);
    if (!name || !*name || strcmp(name, ".") == 0 || strcmp(name, "..") == 0 || strchr(name, '/')) {
      errno = EINVAL;  // a name that would step out of the folder
      status = -1;
      break;
    }
    if (pattern && fnmatch(pattern, rel, 0) != 0) continue;
    const char* slash = strrchr(rel, '/');
    sqfs_inode inode;
    int dir;
    if (sqfs_inode_get(fs, &inode, trv.entry.inode) != SQFS_OK ||
        (dir = open_under(rootfd, rel, slash ? (size_t)(slash - rel) : 0, 1)) < 0) {
      status = -1;
      break;
    }
    const char* base = slash ? slash + 1 : rel;
    const mode_t mode = inode.base.mode & 07777;
    switch (inode.base.inode_type) {
      case SQUASHFS_DIR_TYPE:
      case SQUASHFS_LDIR_TYPE:
        if (make_folder(dir, base, rel) != 0) status = -1;
        if (status == 0 && ndirs == capdirs) {
          capdirs = capdirs ? capdirs * 2 : 64;
          struct dir_mode* grown = realloc(dirs, capdirs * sizeof *dirs);
          if (grown)
            dirs = grown;
          else
            status = -1;
        }
        if (status == 0) {
          dirs[ndirs].rel = strdup(rel);
          if (dirs[ndirs].rel)
            dirs[ndirs++].mode = mode;
          else
            status = -1;
        }
        break;
      case SQUASHFS_REG_TYPE:
      case SQUASHFS_LREG_TYPE:
        if (write_file(fs, &inode, dir, base, mode) != 0) status = -1;
        break;
      case SQUASHFS_SYMLINK_TYPE:
      case SQUASHFS_LSYMLINK_TYPE:
        if (make_link(fs, &inode, dir, base) != 0) status = -1;
        break;
      default:  // devices, pipes and sockets have no place in the program's files
        break;
    }
    close(dir);
  }
  if (err != SQFS_OK) status = -1;
  sqfs_traverse_close(&trv);
  for (size_t i = ndirs; i-- > 0;) {
    if (status == 0) {
      int fd = open_under(rootfd, dirs[i].rel, strlen(dirs[i].rel), 0);
      if (fd < 0 || fchmod(fd, dirs[i].mode) != 0) status = -1;
      if (fd >= 0) close(fd);
    }
    free(dirs[i].rel);
  }
  free(dirs);
  close(rootfd);
  return status;
}

static int open_folder(const char* path, const struct stat* st, int flag, struct FTW* ftw) {
  (void)ftw;
  if (flag == FTW_D) chmod(path, (st->st_mode & 07777) | 0700);
  return 0;
}

static int remove_entry(const char* path, const struct stat* st, int flag, struct FTW* ftw) {
  (void)st;
  (void)flag;
  (void)ftw;
  remove(path);
  return 0;
}

static void remove_tree(const char* root) {
  // Read-only folders are made writable first, so they can be emptied.
  nftw(root, open_folder, 16, FTW_PHYS);
  nftw(root, remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

// --- running the program --------------------------------------------------------------------

static void on_signal(int sig) {
  const int saved = errno;
  unsigned char b = (unsigned char)sig;
  (void)!write(sig_pipe[1], &b, 1);
  errno = saved;
}

static const int forwarded[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

static int setup_signals(void) {
  // An update's restart execs this runtime from inside the program, whose blocked signals
  // would carry over.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, NULL);
  if (pipe2(sig_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = on_signal;
  sa.sa_flags = SA_RESTART;
  sigemptyset(&sa.sa_mask);
  for (size_t i = 0; i < sizeof forwarded / sizeof *forwarded; i++)
    sigaction(forwarded[i], &sa, NULL);
  sa.sa_flags = SA_RESTART | SA_NOCLDSTOP;
  sigaction(SIGCHLD, &sa, NULL);
  return 0;
}

static pid_t start_child(const char* appdir, const char* argv0, int argc, char** argv) {
  char* apprun;
  if (asprintf(&apprun, "%s/AppRun", appdir) < 0) return -1;
  pid_t pid = fork();
  if (pid != 0) {
    free(apprun);
    return pid;
  }
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = SIG_DFL;
  for (size_t i = 0; i < sizeof forwarded / sizeof *forwarded; i++)
    sigaction(forwarded[i], &sa, NULL);
  sigaction(SIGCHLD, &sa, NULL);
  setenv("APPIMAGE", image_path, 1);
  setenv("APPDIR", appdir, 1);
  setenv("ARGV0", argv0, 1);
  char** args = calloc((size_t)argc + 2, sizeof *args);
  if (!args) _exit(127);
  args[0] = apprun;
  for (int i = 0; i < argc; i++) args[i + 1] = argv[i];
  execv(apprun, args);
  fail_line("cannot run %s: %s", apprun, strerror(errno));
  _exit(127);
}

static int exit_code(int wstatus) {
  if (WIFSIGNALED(wstatus)) return 128 + WTERMSIG(wstatus);
  return WEXITSTATUS(wstatus);
}

// Handles pending signals: forwards the four to the child, and reaps it on SIGCHLD.
// Returns 1 once the child has ended (its status in *wstatus).
static int drain_signals(pid_t child, int* wstatus) {
  unsigned char sigs[64];
  ssize_t n;
  int ended = 0;
  while ((n = read(sig_pipe[0], sigs, sizeof sigs)) > 0) {
    for (ssize_t i = 0; i < n; i++) {
      if (sigs[i] != SIGCHLD) kill(child, sigs[i]);
    }
  }
  if (waitpid(child, wstatus, WNOHANG) == child) ended = 1;
  return ended;
}

static int wait_child(pid_t child) {
  int wstatus = 0;
  for (;;) {
    if (drain_signals(child, &wstatus)) return exit_code(wstatus);
    struct pollfd p = {sig_pipe[0], POLLIN, 0};
    poll(&p, 1, -1);
  }
}

static const char* temp_base(const char* var) {
  const char* v = var ? getenv(var) : NULL;
  struct stat st;
  if (v && *v == '/' && stat(v, &st) == 0 && S_ISDIR(st.st_mode) && access(v, W_OK | X_OK) == 0)
    return v;
  return NULL;
}

static int extract_and_run(sqfs* fs, const char* argv0, int argc, char** argv) {
  const char* base = temp_base("TMPDIR");
  if (!base) base = "/tmp";
  char* dir;
  if (asprintf(&dir, "%s/.corvel-run-XXXXXX", base) < 0) return 1;
  if (!mkdtemp(dir)) {
    fail_line("no FUSE, and no writable temp folder to extract the image into (%s: %s)", base,
              strerror(errno));
    return 1;
  }
  if (extract(fs, dir, NULL) != 0) {
    fail_line("cannot extract the image into %s: %s", dir, strerror(errno ? errno : EIO));
    remove_tree(dir);
    return 1;
  }
  int status;
  pid_t child = start_child(dir, argv0, argc, argv);
  if (child < 0) {
    fail_line("cannot start the program: %s", strerror(errno));
    status = 1;
  } else {
    status = wait_child(child);
  }
  remove_tree(dir);
  free(dir);
  return status;
}

static int fuse_usable(void) {
  struct stat st;
  if (stat("/dev/fuse", &st) != 0 || !S_ISCHR(st.st_mode) || st.st_rdev != makedev(10, 229))
    return 0;
  int fd = open("/dev/fuse", O_RDWR | O_CLOEXEC);
  if (fd < 0) return 0;
  close(fd);
  return 1;
}

// Mounts the image and runs the program from it; returns -1 (nothing started) when the mount
// fails, so the caller can extract instead.
static int mount_and_run(sqfs_ll* ll, const char* argv0, int argc, char** argv) {
  const char* base = temp_base("XDG_RUNTIME_DIR");
  if (!base) base = temp_base("TMPDIR");
  if (!base) base = "/tmp";
  char* dir;
  if (asprintf(&dir, "%s/.corvel-mount-XXXXXX", base) < 0 || !mkdtemp(dir)) return -1;

  static struct fuse_lowlevel_ops ops;
  ops.getattr = sqfs_ll_op_getattr;
  ops.opendir = sqfs_ll_op_opendir;
  ops.releasedir = sqfs_ll_op_releasedir;
  ops.readdir = sqfs_ll_op_readdir;
  ops.lookup = sqfs_ll_op_lookup;
  ops.open = sqfs_ll_op_open;
  ops.create = sqfs_ll_op_create;
  ops.release = sqfs_ll_op_release;
  ops.read = sqfs_ll_op_read;
  ops.readlink = sqfs_ll_op_readlink;
  ops.listxattr = sqfs_ll_op_listxattr;
  ops.getxattr = sqfs_ll_op_getxattr;
  ops.forget = sqfs_ll_op_forget;
  ops.statfs = stfs_ll_op_statfs;

  char* fuse_argv[] = {(char*)"corvel", (char*)"-o",
                       (char*)"ro,nodev,nosuid,fsname=corvel,subtype=corvel", NULL};
  struct fuse_args args = FUSE_ARGS_INIT(3, fuse_argv);
  sqfs_ll_chan ch;
  memset(&ch, 0, sizeof ch);
  fuse_set_log_func(quiet_fuse_log);
  if (sqfs_ll_mount(&ch, dir, &args, &ops, sizeof ops, ll) != SQFS_OK) {
    rmdir(dir);
    free(dir);
    return -1;
  }
  const int fd = fuse_session_fd(ch.session);
  fcntl(fd, F_SETFD, FD_CLOEXEC);

  int status;
  pid_t child = start_child(dir, argv0, argc, argv);
  if (child < 0) {
    fail_line("cannot start the program: %s", strerror(errno));
    status = 1;
  } else {
    struct fuse_buf buf;
    memset(&buf, 0, sizeof buf);
    int wstatus = 0;
    int serving = 1;
    for (;;) {
      if (drain_signals(child, &wstatus)) break;
      // Unmounted from outside: the program can no longer read its files, but it is still
      // waited for.
      struct pollfd p[2] = {{sig_pipe[0], POLLIN, 0}, {serving ? fd : -1, POLLIN, 0}};
      if (poll(p, 2, -1) < 0) continue;
      if (p[1].revents & POLLIN) {
        int r = fuse_session_receive_buf(ch.session, &buf);
        if (r > 0)
          fuse_session_process_buf(ch.session, &buf);
        else if (r != -EINTR && r != -EAGAIN)
          serving = 0;
      } else if (p[1].revents & (POLLERR | POLLHUP | POLLNVAL)) {
        serving = 0;
      }
    }
    free(buf.mem);
    status = exit_code(wstatus);
  }
  // The kernel detaches a mount still in use and frees it when its last user goes.
  sqfs_ll_unmount(&ch, dir);
  rmdir(dir);
  free(dir);
  return status;
}

static void help(void) {
  printf(
      "Options of this AppImage (only as the first argument):\n"
      "  --appimage-help                 show this list\n"
      "  --appimage-offset               print where the image starts in this file\n"
      "  --appimage-extract [PATTERN]    extract the image (or the paths matching PATTERN)\n"
      "                                  into squashfs-root/ in the current folder\n"
      "  --appimage-extract-and-run ...  extract to a temp folder, run from there and remove it\n"
      "Any other argument goes to the program. APPIMAGE_EXTRACT_AND_RUN=1 extracts and runs "
      "too.\n");
}

int main(int argc, char** argv) {
  const char* argv0 = argc > 0 ? argv[0] : "corvel";
  const char* opt = argc > 1 && strncmp(argv[1], PREFIX, strlen(PREFIX)) == 0 ? argv[1] : NULL;
  int rest = argc > 1 ? argc - 1 : 0;
  char** rest_argv = argv + 1;
  int extract_run = 0;
  if (opt) {
    if (strcmp(opt, "--appimage-help") == 0) {
      help();
      return 0;
    } else if (strcmp(opt, "--appimage-extract-and-run") == 0) {
      extract_run = 1;
    } else if (strcmp(opt, "--appimage-offset") != 0 && strcmp(opt, "--appimage-extract") != 0) {
      fail_line("unknown option %s (see --appimage-help)", opt);
      return 2;
    }
    rest--;
    rest_argv++;
  }
  const char* env_run = getenv("APPIMAGE_EXTRACT_AND_RUN");
  if (env_run && strcmp(env_run, "1") == 0) extract_run = 1;

  static char self[PATH_MAX];
  ssize_t n = readlink(SELF, self, sizeof self - 1);
  if (n <= 0) {
    fail_line("cannot find this image's own path: %s", strerror(errno));
    return 1;
  }
  self[n] = '\0';
  image_path = self;
  const int fd = open(SELF, O_RDONLY | O_CLOEXEC);
  off_t offset;
  if (fd < 0 || elf_end(fd, &offset) != 0) {
    fail_line("cannot read this image's own file %s", image_path);
    return 1;
  }
  if (opt && strcmp(opt, "--appimage-offset") == 0) {
    printf("%lld\n", (long long)offset);
    return 0;
  }

  sqfs_ll* ll = calloc(1, sizeof *ll);
  if (!ll || open_image(fd, offset, ll) != 0) return 1;
  // Checked in the image itself: looking at the mount from here would wait on this very
  // process.
  if (!opt || strcmp(opt, "--appimage-extract") != 0) {
    sqfs_inode inode;
    bool found = false;
    if (sqfs_inode_get(&ll->fs, &inode, sqfs_inode_root(&ll->fs)) != SQFS_OK ||
        sqfs_lookup_path(&ll->fs, &inode, "AppRun", &found) != SQFS_OK || !found ||
        (inode.base.mode & 0111) == 0) {
      fail_line("the image in %s has no runnable AppRun", image_path);
      return 127;
    }
  }

  if (opt && strcmp(opt, "--appimage-extract") == 0) {
    const char* pattern = rest > 0 ? rest_argv[0] : NULL;
    if (mkdir("squashfs-root", 0755) != 0 && errno != EEXIST) {
      fail_line("cannot make squashfs-root/ here: %s", strerror(errno));
      return 1;
    }
    if (extract(&ll->fs, "squashfs-root", pattern) != 0) {
      if (*link_in_the_way)
        fail_line("cannot extract the image into squashfs-root/: %s is a symbolic link",
                  link_in_the_way);
      else
        fail_line("cannot extract the image into squashfs-root/: %s",
                  strerror(errno ? errno : EIO));
      return 1;
    }
    return 0;
  }

  if (setup_signals() != 0) {
    fail_line("cannot set up signal handling: %s", strerror(errno));
    return 1;
  }
  if (!extract_run && fuse_usable()) {
    int status = mount_and_run(ll, argv0, rest, rest_argv);
    if (status >= 0) return status;
  }
  return extract_and_run(&ll->fs, argv0, rest, rest_argv);
}
