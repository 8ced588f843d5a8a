/* A host program on the library's main road, against a live instrument (the simulator, through
 * the stand-in VISA library): Open, IDN, a few settings and queries, a waveform saved to .bin and
 * .csv, the screen image to .bmp, Close. Files go to the current folder.
 *   main_road PORT        (the instrument at TCPIP::127.0.0.1::PORT::SOCKET)
 * Prints one line per check with the value checked; exits 0 when all of them pass. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "Varnelo.h"

/* kTextSize bounds each text reply, kPoints is both the memory depth requested and the number of
   float samples expected, and kDataStart is where samples begin in the .bin file, so a full file
   is 1024 + 4 * 10000 = 41024 bytes. */
enum { kTextSize = 1024, kPoints = 10000, kDataStart = 1024 };

/* Both counters are read by main for the final summary line and the exit status. */
static int checks;
static int failures;

/* value: the status of the call, or the count or size that was checked. */
static void check(int ok, const char *what, long value) {
    /* The value is printed in decimal and in hex so that a status code can be read either way. */
    printf("%s: %s (%ld, 0x%08lX)\n", ok ? "ok  " : "FAIL", what, value, (unsigned long)value);
    fflush(stdout); /* a pipe: keep the lines in step with a hang, should one come */
    ++checks;
    if (!ok) ++failures;
}

/* A text query's reply, terminated and cut to a DataHead text field. */
static void copyField(char *field, size_t size, const char *text) { snprintf(field, size, "%s", text); }

/* The key each of the 16 header records starts with, in record order, and its offset in a
 * binary waveform file. Record 2 (date and time) has no key; it is checked against the values
 * that went in. */
static const char *const recordKeys[16] = {"Model,SIM\n",
                                           "SoftwaveVersion,1.0.0\n",
                                           "2024-05-06,07:08:09\n",
                                           "Acquire Mode,",
                                           "NumPoints,10000\n",
                                           "Source,CH1\n",
                                           "Horizontal Scale,",
                                           "Horizontal Delay,",
                                           "X_ORG,",
                                           "X_INC,",
                                           "Vertical Scale,",
                                           "Vertical Offset,",
                                           "Y_ORG,",
                                           "Y_INC,",
                                           "ProbeRatio,",
                                           "ProbeType,Volt\n"};
/* The offsets rise and all fall inside the first kDataStart bytes; the last record starts at 656,
   below 1024. */
static const long recordOffsets[16] = {0, 32, 64, 128, 160, 192, 256, 320, 384, 416, 512, 544, 576, 608, 640, 656};

/* The whole file, or NULL; the caller frees it. */
static unsigned char *readFile(const char *name, long *size) {
    /* Binary mode keeps the byte count equal to the file's size on disk, with no newline
       translation. */
    FILE *f = fopen(name, "rb");
    unsigned char *data = NULL;
    *size = -1;
    if (f == NULL) return NULL;
    if (fseek(f, 0, SEEK_END) == 0 && (*size = ftell(f)) > 0 && fseek(f, 0, SEEK_SET) == 0) {
        /* One extra byte holds a terminator, so the string scans in checkCsvFile stop at the end
           of the data. */
        data = malloc((size_t)*size + 1);
        /* A short read discards the whole buffer rather than returning partial data. */
        if (data != NULL && fread(data, 1, (size_t)*size, f) != (size_t)*size) {
            free(data);
            data = NULL;
        }
        if (data != NULL) data[*size] = 0;
    }
    fclose(f);
    return data;
}

static int startsWith(const unsigned char *at, const char *key) {
    /* Only the key's length is compared, so the record's value after a key such as "X_INC," may be
       anything; a zero byte in the data ends the match early. */
    return strncmp((const char *)at, key, strlen(key)) == 0;
}

static void checkBinFile(const char *name) {
    long size = 0;
    unsigned char *data = readFile(name, &size);
    int records = 0;
    int k;
    check(data != NULL && size == kDataStart + 4L * kPoints, "the .bin file holds 1024 header bytes and 10000 floats",
          size);
    /* Header records are checked whenever the buffer covers the header, even if the total size was
       wrong. */
    if (data == NULL || size < kDataStart) goto done;
    /* Each record whose bytes at its offset begin with its key adds one, so 16 means every record
       matched. */
    for (k = 0; k < 16; ++k) records += startsWith(data + recordOffsets[k], recordKeys[k]);
    check(records == 16, "the .bin file has the 16 header records at their offsets", records);
    /* Samples are read only at the exact size, so the loop never reads past the buffer. */
    if (size == kDataStart + 4L * kPoints) {
        float volt = 0.0f;
        float lowest = 0.0f;
        float highest = 0.0f;
        int i;
        /* After the loop the check reports highest minus lowest times 1000, so a full +-1 V swing
           prints about 2000. */
        for (i = 0; i < kPoints; ++i) {
            /* memcpy reads each 4-byte sample in host float layout without needing aligned access. */
            memcpy(&volt, data + kDataStart + 4 * i, sizeof volt);
            /* The first sample seeds both extremes, so no starting bound is assumed. */
            lowest = i == 0 || volt < lowest ? volt : lowest;
            highest = i == 0 || volt > highest ? volt : highest;
        }
        /* Channel 1 carries a sine of +-1 V. */
        check(lowest > -1.1f && lowest < -0.9f && highest > 0.9f && highest < 1.1f,
              "the .bin samples swing between -1 V and +1 V", (long)(1000.0f * (highest - lowest)));
    }
done:
    free(data);
}

static void checkCsvFile(const char *name) {
    long size = 0;
    unsigned char *data = readFile(name, &size);
    const unsigned char *line = data;
    int records = 0;
    int rows = 0;
    int k;
    check(data != NULL && size > 0, "the .csv file is not empty", size);
    if (data == NULL) return;
    /* Header lines are taken in order and each is compared to the key for its record; the walk
       stops early if a line has no newline. */
    for (k = 0; k < 16 && line != NULL; ++k) {
        records += startsWith(line, recordKeys[k]);
        line = (const unsigned char *)strchr((const char *)line, '\n');
        /* Moving past the newline leaves line at the next line's start, or NULL when no newline is
           left. */
        line = line != NULL ? line + 1 : NULL;
    }
    check(records == 16, "the .csv file starts with the 16 header records", records);
    /* After 16 header lines, line should sit on the column title. */
    check(line != NULL && startsWith(line, "Time(s),Volt(V)\n"), "then the column title line", 0);
    /* Every line from the title to the terminator counts, including a last line with no newline,
       so a full file gives kPoints + 1 and the check reports rows - 1 as the data rows. */
    for (; line != NULL && *line != 0; ++rows) {
        line = (const unsigned char *)strchr((const char *)line, '\n');
        line = line != NULL ? line + 1 : NULL;
    }
    check(rows == kPoints + 1, "then one row per point", rows - 1);
    free(data);
}

static void checkBmpFile(const char *name) {
    long size = 0;
    unsigned char *data = readFile(name, &size);
    /* A file must be longer than the 54 bytes of the standard BMP file and info headers to pass. */
    check(data != NULL && size > 54 && data[0] == 'B' && data[1] == 'M', "the .bmp file starts with BM", size);
    free(data);
}

int main(int argc, char **argv) {
    char resource[128];
    char text[kTextSize];
    unsigned long handle = 0;
    double depth = 0.0;
    int status;
    DataHead head;

    if (argc != 2) {
        fprintf(stderr, "usage: main_road PORT\n");
        return 2;
    }
    /* The port text is inserted as given; snprintf cuts the resource string at 127 characters. */
    snprintf(resource, sizeof resource, "TCPIP::127.0.0.1::%s::SOCKET", argv[1]);

    status = Open(resource, &handle);
    check(status >= 0 && handle != 0, "Open", status);
    /* Without a handle no later call can run, so the summary is printed and the program exits with
       1. */
    if (handle == 0) {
        printf("%d of %d checks failed\n", failures, checks);
        return 1;
    }

    /* Zeroing the buffer first means text[0] != 0 shows that the call wrote a reply. */
    memset(text, 0, sizeof text);
    status = IDN(handle, text);
    /* Queries are expected to return VI_SUCCESS_TERM_CHAR, while the setting calls below must
       return VI_SUCCESS. */
    check(status == VI_SUCCESS_TERM_CHAR && text[0] != 0, "IDN answers", status);
    printf("      identity: %s\n", text);

    status = ChannelState(handle, 1, 1);
    check(status == VI_SUCCESS, "ChannelState 1 on", status);
    status = VerticalSensitivity(handle, 1, 0.5);
    check(status == VI_SUCCESS, "VerticalSensitivity 1 0.5", status);
    status = ChannelOffset(handle, 1, 0.0);
    check(status == VI_SUCCESS, "ChannelOffset 1 0", status);
    status = HorizontalTimebase(handle, 0.001);
    check(status == VI_SUCCESS, "HorizontalTimebase 0.001", status);
    status = AcquireMdepth(handle, kPoints);
    check(status == VI_SUCCESS, "AcquireMdepth 10000", status);

    /* The header starts zeroed, so any field the queries do not fill is an empty string or 0. */
    memset(&head, 0, sizeof head);
    memset(text, 0, sizeof text);
    status = GetVerScale(handle, 1, text);
    /* The parsed reply must equal 0.5 exactly, so a reply such as 5.000E-01 passes while a rounded
       value does not. */
    check(status == VI_SUCCESS_TERM_CHAR && atof(text) == 0.5, "GetVerScale reads 0.5 back", status);
    copyField(head.VerScale, sizeof head.VerScale, text);
    memset(text, 0, sizeof text);
    status = GetTimeBase(handle, text);
    check(status == VI_SUCCESS_TERM_CHAR && atof(text) == 0.001, "GetTimeBase reads 0.001 back", status);
    copyField(head.TimeBase, sizeof head.TimeBase, text);
    memset(text, 0, sizeof text);
    status = GetChannelOffset(handle, 1, text);
    check(status == VI_SUCCESS_TERM_CHAR && text[0] != 0, "GetChannelOffset", status);
    copyField(head.OffsSet, sizeof head.OffsSet, text);
    memset(text, 0, sizeof text);
    status = QueryAcquisitionMode(handle, text);
    check(status == VI_SUCCESS_TERM_CHAR && text[0] != 0, "QueryAcquisitionMode", status);
    copyField(head.AcqType, sizeof head.AcqType, text);
    status = QueryAcquireMdepth(handle, &depth);
    check(status == VI_SUCCESS_TERM_CHAR && depth == kPoints, "QueryAcquireMdepth reads 10000 back", status);
    memset(text, 0, sizeof text);
    status = GetFrequency(handle, 1, text);
    /* The frequency is only checked against a 990 to 1010 Hz window and is not stored in the
       header. */
    check(status == VI_SUCCESS_TERM_CHAR && atof(text) > 990.0 && atof(text) < 1010.0, "GetFrequency about 1 kHz",
          status);
    /* These queries write straight into the header's numeric fields that GetWaveformDataToFile
       writes out. */
    status = GetWaveformTorigin(handle, 1, &head.TimeOrg);
    check(status == VI_SUCCESS_TERM_CHAR, "GetWaveformTorigin", status);
    status = GetWaveformTimeIncre(handle, 1, &head.TimeIncre);
    check(status == VI_SUCCESS_TERM_CHAR && head.TimeIncre > 0.0, "GetWaveformTimeIncre", status);
    status = GetWaveformVorigin(handle, 1, &head.Vorigin);
    check(status == VI_SUCCESS_TERM_CHAR, "GetWaveformVorigin", status);
    status = GetWaveformVoltIncre(handle, 1, &head.VoltIncre);
    check(status == VI_SUCCESS_TERM_CHAR && head.VoltIncre > 0.0, "GetWaveformVoltIncre", status);
    status = GetChannelSkew(handle, 1, &head.SkewVal);
    check(status == VI_SUCCESS_TERM_CHAR, "GetChannelSkew", status);
    {
        unsigned long ratio = 0;
        status = GetProbeRatio(handle, 1, &ratio);
        check(status == VI_SUCCESS_TERM_CHAR && ratio > 0, "GetProbeRatio", status);
        /* The probe ratio is narrowed to int to fit the header field. */
        head.ProbeRation = (int)ratio;
    }
    /* The fixed date and time are what recordKeys[2] expects in the saved files. */
    copyField(head.SheetDate, sizeof head.SheetDate, "2024-05-06");
    copyField(head.SheetTime, sizeof head.SheetTime, "07:08:09");

    /* The same header and channel go to both files; only the file name differs between the two
       calls. */
    status = GetWaveformDataToFile(handle, "road.bin", 1, "SIM", &head);
    check(status >= 0, "GetWaveformDataToFile road.bin", status);
    checkBinFile("road.bin");

    status = GetWaveformDataToFile(handle, "road.csv", 1, "SIM", &head);
    check(status >= 0, "GetWaveformDataToFile road.csv", status);
    checkCsvFile("road.csv");

    /* The image is checked only for a BM signature and a size above 54 bytes. */
    status = GetWaveformImage(handle, "road.bmp");
    check(status >= 0, "GetWaveformImage road.bmp", status);
    checkBmpFile("road.bmp");

    /* The session still answers after the block transfers. */
    memset(text, 0, sizeof text);
    /* A second IDN after three block transfers shows that no leftover reply bytes disturb the next
       query. */
    status = IDN(handle, text);
    check(status == VI_SUCCESS_TERM_CHAR && text[0] != 0, "IDN answers after the transfers", status);

    /* Close takes the handle's address. */
    status = Close(&handle);
    check(status == 0, "Close", status);

    printf("%d of %d checks failed\n", failures, checks);
    /* The exit code is 0 only when no check failed; a usage error returns 2. */
    return failures == 0 ? 0 : 1;
}
