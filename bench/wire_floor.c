/* wire_floor: the least program that does rivo-monitor's job on the wire, and nothing else.
 *
 * It opens the serial device raw at the given speed, sends "*CLS" once and then, every
 * period, the EFC query and the status query in turn, one character at a time with the
 * character delay after each and a carriage return after the last pause, exactly as the
 * monitor paces them. Whatever comes back is read and thrown away. Between those moments it
 * sleeps in poll(). bench/measure runs it beside the monitor, each against its own rivo-sim,
 * and holds the monitor's processor time to this program's.
 *
 * Usage: wire_floor DEVICE [SPEED_BPS [PERIOD_S [DELAY_S]]]   (9600, 3, 0.05 by default)
 */
#define _DEFAULT_SOURCE

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

static const char* const kClearCommand = "*CLS";
static const char* const kQueries[2] = {":DIAG:ROSC:EFC:ABS?", ":SYST:STAT?"};

static double now_s(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

static speed_t speed_constant(long bps) {
    switch (bps) {
        case 1200:
            return B1200;
        case 2400:
            return B2400;
        case 4800:
            return B4800;
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        default:
            return 0;
    }
}

static int open_line(const char* path, long bps) {
    const speed_t speed = speed_constant(bps);
    if (speed == 0) {
        fprintf(stderr, "wire_floor: unsupported speed %ld\n", bps);
        return -1;
    }
    const int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        fprintf(stderr, "wire_floor: %s: %s\n", path, strerror(errno));
        return -1;
    }
    struct termios tio;
    if (tcgetattr(fd, &tio) != 0) {
        fprintf(stderr, "wire_floor: %s: %s\n", path, strerror(errno));
        close(fd);
        return -1;
    }
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    if (tcsetattr(fd, TCSANOW, &tio) != 0) {
        fprintf(stderr, "wire_floor: %s: %s\n", path, strerror(errno));
        close(fd);
        return -1;
    }
    return fd;
}

int main(int argc, char** argv) {
    if (argc < 2 || argc > 5) {
        fprintf(stderr, "usage: wire_floor DEVICE [SPEED_BPS [PERIOD_S [DELAY_S]]]\n");
        return 2;
    }
    const long bps = argc > 2 ? strtol(argv[2], NULL, 10) : 9600;
    const double period_s = argc > 3 ? strtod(argv[3], NULL) : 3.0;
    const double delay_s = argc > 4 ? strtod(argv[4], NULL) : 0.05;
    if (!(period_s >= 1) || !(delay_s >= 0)) {
        fprintf(stderr, "wire_floor: period must be at least 1 s and the delay not negative\n");
        return 2;
    }
    const int fd = open_line(argv[1], bps);
    if (fd < 0) return 1;

    const char* command = kClearCommand; /* the command being sent */
    size_t sent = 0;                     /* its characters sent so far */
    double next_char_s = now_s();        /* when the next character (or the return) goes */
    double next_command_s = next_char_s + period_s;
    int next_query = 0;
    unsigned char buffer[512];

    for (;;) {
        const double now = now_s();
        if (command != NULL && now >= next_char_s) {
            /* A character, or after the last one's pause the carriage return. */
            const size_t length = strlen(command);
            const char byte = sent < length ? command[sent] : '\r';
            if (write(fd, &byte, 1) < 0 && errno != EAGAIN) {
                fprintf(stderr, "wire_floor: write: %s\n", strerror(errno));
                return 1;
            }
            if (sent < length) {
                ++sent;
                next_char_s = now + delay_s;
            } else {
                command = NULL;
            }
            continue;
        }
        if (command == NULL && now >= next_command_s) {
            command = kQueries[next_query];
            next_query = 1 - next_query;
            sent = 0;
            next_char_s = now;
            next_command_s += period_s;
            continue;
        }
        const double due_s = command != NULL ? next_char_s : next_command_s;
        const double wait_ms = (due_s - now) * 1e3 + 1; /* poll() counts whole milliseconds */
        struct pollfd in = {fd, POLLIN, 0};
        const int ready = poll(&in, 1, (int)wait_ms);
        if (ready < 0 && errno != EINTR) {
            fprintf(stderr, "wire_floor: poll: %s\n", strerror(errno));
            return 1;
        }
        if (ready > 0 && (in.revents & POLLIN) != 0) {
            if (read(fd, buffer, sizeof buffer) < 0 && errno != EAGAIN) {
                fprintf(stderr, "wire_floor: read: %s\n", strerror(errno));
                return 1;
            }
        } else if (ready > 0) {
            fprintf(stderr, "wire_floor: the line hung up\n");
            return 1;
        }
    }
}
