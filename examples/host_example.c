/* A host program for the Varnelo library: sets up channel 1 and an edge trigger, reads the
 * measurements, records the waveform parameters in a DataHead, saves the waveform as .bin and
 * .csv, converts the .bin to comma-separated text, reads its header back and saves the screen.
 *
 * Usage: varnelo_host_example RESOURCE [FOLDER]
 *   RESOURCE  VISA resource name, e.g. TCPIP::127.0.0.1::5025::SOCKET
 *   FOLDER    where wave.bin, wave.csv, wave_from_bin.csv and screen.bmp go (default ".")
 *
 * Every step is printed with its result; the exit status is 1 when a step failed. */
#include <stdio.h>
#include <string.h>
#include <time.h>

#include "Varnelo.h"

#define REPLY_SIZE 1024
#define CHANNEL 1
#define PATH_SIZE 1024
#define LONGEST_NAME "wave_from_bin.csv"

static int failures = 0;

/* Setters, actions and transfers succeed with any status that is not negative. */
static int setter(const char *step, int status) {
    printf("%-40s %s (%d)\n", step, status >= 0 ? "ok" : "FAILED", status);
    if (status < 0) ++failures;
    return status >= 0;
}

/* A text or numeric query that ended normally, on its line feed. */
static int query(const char *step, int status, const char *value) {
    printf("%-40s %s (0x%08X) %s\n", step, status == VI_SUCCESS_TERM_CHAR ? "ok" : "FAILED", (unsigned)status, value);
    if (status != VI_SUCCESS_TERM_CHAR) ++failures;
    return status == VI_SUCCESS_TERM_CHAR;
}

static int number(const char *step, int status, double value) {
    char text[32];
    snprintf(text, sizeof text, "%g", value);
    return query(step, status, text);
}

/* Replies come without a terminator: the buffer is zeroed before every query. */
static char *fresh(char *reply) {
    memset(reply, 0, REPLY_SIZE);
    return reply;
}

/* A reply longer than the field is cut to it; the field stays terminated. */
static void copy_text(char *field, size_t size, const char *text) {
    size_t n = strlen(text);
    if (n >= size) n = size - 1;
    memcpy(field, text, n);
    field[n] = '\0';
}

static void join(char *out, size_t size, const char *folder, const char *name) {
    snprintf(out, size, "%s/%s", folder, name);
}

/* The model is the second field of the identity reply ("maker,model,serial,version"). */
static void model_from_identity(const char *idn, char *model, size_t size) {
    const char *start = strchr(idn, ',');
    size_t n = 0;
    start = start != NULL ? start + 1 : idn;
    while (start[n] != '\0' && start[n] != ',') ++n;
    snprintf(model, size, "%.*s", (int)n, start);
}

/* A header text as GetDataHead returns it keeps the record's line end; printed without it. */
static void print_field(const char *name, const char *text, size_t size) {
    const char *end = memchr(text, '\0', size);
    size_t n = end != NULL ? (size_t)(end - text) : size;
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r')) --n;
    printf("  %-12s %.*s\n", name, (int)n, text);
}

static void fill_head(unsigned long vi, DataHead *head) {
    char reply[REPLY_SIZE];
    unsigned long probe = 0;
    int status;
    time_t now = time(NULL);
    struct tm *local = localtime(&now);

    memset(head, 0, sizeof *head);
    if (query("QueryAcquisitionMode", QueryAcquisitionMode(vi, fresh(reply)), reply))
        copy_text(head->AcqType, sizeof head->AcqType, reply);
    if (query("GetTimeBase", GetTimeBase(vi, fresh(reply)), reply))
        copy_text(head->TimeBase, sizeof head->TimeBase, reply);

    status = GetChannelSkew(vi, CHANNEL, &head->SkewVal);
    number("GetChannelSkew", status, head->SkewVal);
    status = GetWaveformTorigin(vi, CHANNEL, &head->TimeOrg);
    number("GetWaveformTorigin", status, head->TimeOrg);
    status = GetWaveformTimeIncre(vi, CHANNEL, &head->TimeIncre);
    number("GetWaveformTimeIncre", status, head->TimeIncre);
    status = GetWaveformVorigin(vi, CHANNEL, &head->Vorigin);
    number("GetWaveformVorigin", status, head->Vorigin);
    status = GetWaveformVoltIncre(vi, CHANNEL, &head->VoltIncre);
    number("GetWaveformVoltIncre", status, head->VoltIncre);
    status = GetProbeRatio(vi, CHANNEL, &probe);
    head->ProbeRation = (int)probe;
    number("GetProbeRatio", status, (double)probe);

    if (query("GetVerScale", GetVerScale(vi, CHANNEL, fresh(reply)), reply))
        copy_text(head->VerScale, sizeof head->VerScale, reply);
    if (query("GetChannelOffset", GetChannelOffset(vi, CHANNEL, fresh(reply)), reply))
        copy_text(head->OffsSet, sizeof head->OffsSet, reply);

    if (local != NULL) {
        strftime(head->SheetDate, sizeof head->SheetDate, "%Y-%m-%d", local);
        strftime(head->SheetTime, sizeof head->SheetTime, "%H:%M:%S", local);
    }
    printf("  captured     %s %s\n", head->SheetDate, head->SheetTime);
}

static void measure(unsigned long vi) {
    char reply[REPLY_SIZE];
    query("GetFrequency", GetFrequency(vi, CHANNEL, fresh(reply)), reply);
    query("GetPeak", GetPeak(vi, CHANNEL, fresh(reply)), reply);
    query("GetAmpl", GetAmpl(vi, CHANNEL, fresh(reply)), reply);
    query("GetRiseTime", GetRiseTime(vi, CHANNEL, fresh(reply)), reply);
    query("GetPeriod", GetPeriod(vi, CHANNEL, fresh(reply)), reply);
}

static void set_up(unsigned long vi) {
    setter("ChannelState on", ChannelState(vi, CHANNEL, 1));
    setter("VerticalSensitivity 0.5 V/div", VerticalSensitivity(vi, CHANNEL, 0.5));
    setter("ChannelOffset 0 V", ChannelOffset(vi, CHANNEL, 0.0));
    setter("HorizontalTimebase 1 ms/div", HorizontalTimebase(vi, 1e-3));
    setter("SetTriggerType edge", SetTriggerType(vi, 0));
    setter("TriggerSource C1", TriggerSource(vi, CHANNEL));
    setter("SetTriggerEdgeChannel C1", SetTriggerEdgeChannel(vi, CHANNEL));
    setter("SetTriggerEdgeLevel 0 V", SetTriggerEdgeLevel(vi, 0.0));
    setter("SetTriggerEdgePolarity rising", SetTriggerEdgePolarity(vi, 0));
    setter("RunOsc", RunOsc(vi));
}

static void save_files(unsigned long vi, const char *folder, const char *model, const DataHead *head) {
    char bin[PATH_SIZE], csv[PATH_SIZE], converted[PATH_SIZE], image[PATH_SIZE];
    DataHead back;

    join(bin, sizeof bin, folder, "wave.bin");
    join(csv, sizeof csv, folder, "wave.csv");
    join(converted, sizeof converted, folder, "wave_from_bin.csv");
    join(image, sizeof image, folder, "screen.bmp");

    setter("GetWaveformDataToFile wave.bin", GetWaveformDataToFile(vi, bin, CHANNEL, model, head));
    setter("GetWaveformDataToFile wave.csv", GetWaveformDataToFile(vi, csv, CHANNEL, model, head));
    setter("BinSwitchToCsvFun -> wave_from_bin.csv", BinSwitchToCsvFun(bin, converted));

    memset(&back, 0, sizeof back);
    setter("GetDataHead wave.bin", GetDataHead(bin, &back));
    print_field("AcqType", back.AcqType, sizeof back.AcqType);
    print_field("TimeBase", back.TimeBase, sizeof back.TimeBase);
    printf("  %-12s %g\n", "TimeOrg", back.TimeOrg);
    printf("  %-12s %g\n", "TimeIncre", back.TimeIncre);
    printf("  %-12s %d\n", "PointNumber", back.PointNumber);
    print_field("VerScale", back.VerScale, sizeof back.VerScale);

    setter("GetWaveformImage screen.bmp", GetWaveformImage(vi, image));
}

int main(int argc, char **argv) {
    const char *folder = argc > 2 ? argv[2] : ".";
    unsigned long vi = 0;
    char idn[REPLY_SIZE];
    char model[64];
    DataHead head;

    if (argc < 2) {
        fprintf(stderr, "usage: %s RESOURCE [FOLDER]\n", argv[0]);
        return 2;
    }
    /* A folder name that would cut a file's path is refused before anything is written. */
    if (strlen(folder) + 1 + strlen(LONGEST_NAME) >= PATH_SIZE) {
        fprintf(stderr, "the folder name is too long: at most %d bytes\n", (int)(PATH_SIZE - 2 - strlen(LONGEST_NAME)));
        return 2;
    }
    printf("resource %s, files in %s\n", argv[1], folder);
    if (!setter("Open", Open(argv[1], &vi))) return 1;

    query("IDN", IDN(vi, fresh(idn)), idn);
    model_from_identity(idn, model, sizeof model);
    set_up(vi);
    measure(vi);
    fill_head(vi, &head);
    save_files(vi, folder, model, &head);

    setter("Close", Close(&vi));
    printf("%s\n", failures == 0 ? "all steps ok" : "some steps FAILED");
    return failures == 0 ? 0 : 1;
}
