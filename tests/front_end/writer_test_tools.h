// Packets and checks shared by the writer tests.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/pcap_tools.h"

// Distinct packets whose wire length differs from the captured length.
inline std::vector<test_packet> numbered_packets(unsigned count, unsigned size, unsigned first = 0)
{
    std::vector<test_packet> out;
    for (unsigned i = first; i < first + count; ++i) {
        test_packet p;
        p.sec = 1700000000 + long(i);
        p.usec = long(i % 1000) * 1000 + 3;
        p.bytes.assign(size, uint8_t(i));
        p.bytes[0] = uint8_t(i >> 8);
        p.wire_len = size + 4;
        out.push_back(p);
    }
    return out;
}

inline std::vector<test_packet> packet_slice(const std::vector<test_packet> &p, size_t first, size_t count)
{
    return std::vector<test_packet>(p.begin() + long(first), p.begin() + long(first + count));
}

inline bool same_packet(const test_packet &a, const test_packet &b)
{
    return a.sec == b.sec && a.usec == b.usec && a.bytes == b.bytes && a.wire_len == b.wire_len;
}

// The files, read in order, hold exactly these packets, in order.
inline void expect_files_hold(const std::vector<std::string> &files, const std::vector<test_packet> &packets)
{
    size_t next = 0;
    for (const auto &f : files) {
        for (const auto &p : read_capture(f)) {
            ASSERT_LT(next, packets.size()) << f;
            EXPECT_TRUE(same_packet(p, packets[next])) << f << " packet " << next;
            ++next;
        }
    }
    EXPECT_EQ(next, packets.size()) << files.back();
}

inline long file_size(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? long(st.st_size) : -1;
}

// Capture-file bytes as libpcap lays them out, for writing down a pipe.
inline std::string pcap_header(int link_type = 1)
{
    struct {
        uint32_t magic = 0xa1b2c3d4;
        uint16_t major = 2, minor = 4;
        int32_t zone = 0;
        uint32_t sigfigs = 0, snaplen = 65535, link;
    } h;
    h.link = uint32_t(link_type);
    return std::string(reinterpret_cast<const char *>(&h), sizeof h);
}

inline std::string pcap_record(const test_packet &p)
{
    uint32_t h[4] = {uint32_t(p.sec), uint32_t(p.usec), uint32_t(p.bytes.size()),
                     p.wire_len ? p.wire_len : uint32_t(p.bytes.size())};
    std::string r(reinterpret_cast<const char *>(h), sizeof h);
    r.append(reinterpret_cast<const char *>(p.bytes.data()), p.bytes.size());
    return r;
}

// pktgaze reading its capture from a pipe that the test feeds over time;
// standard error goes to a file.
struct piped_run {
    pid_t pid = -1;
    int in_fd = -1;
    std::string err_path;

    piped_run(const std::vector<std::string> &args, const std::string &dir, const std::vector<std::string> &env = {})
        : err_path(dir + "/stderr.txt")
    {
        int in[2];
        if (pipe(in) != 0)
            throw std::runtime_error("pipe");
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int out = open("/dev/null", O_WRONLY);
        pid = spawn_program(pktgaze_argv(args), in[0], out, err, {in[0], in[1], out, err}, env, dir);
        close(in[0]);
        close(out);
        close(err);
        in_fd = in[1];
        signal(SIGPIPE, SIG_IGN);
    }
    ~piped_run()
    {
        if (in_fd >= 0)
            close(in_fd);
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    void send(const std::string &bytes)
    {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t w = write(in_fd, bytes.data() + done, bytes.size() - done);
            if (w <= 0)
                return;  // the program has gone; the checks will tell
            done += size_t(w);
        }
    }
    // Waits until the program has read everything sent, then a little more
    // for it to write what it read.
    void wait_consumed()
    {
        for (int i = 0; i < 500; ++i) {
            int pending = 0;
            if (ioctl(in_fd, FIONREAD, &pending) != 0 || pending == 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    // Exit status (or 128 + signal); kills the program after ten seconds.
    int wait_exit()
    {
        for (int i = 0; i < 1000; ++i) {
            int status;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return exit_code_of(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }
    int close_and_wait()
    {
        close(in_fd);
        in_fd = -1;
        return wait_exit();
    }
    std::string err() const { return read_file(err_path); }
};
