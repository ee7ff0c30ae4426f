/*
 * Pins down the byte layout, limits and precision of the replay codecs in ReplayFunctions. In most
 * tests a lambda writes through a fresh ReplayWriter, Encode hands back the bytes, and a
 * ReplayReader over those bytes feeds the matching decoder. Golden tests compare exact
 * little-endian bytes, so a layout change that still round-trips is caught as well, while the
 * seeded random tests check error bounds on long tracks. The streams carry no type tags, so reads
 * must follow the order of the writes, and several decoders need the sample count or the same
 * timestamps from the caller.
 */
#include <cfloat>
#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "replay/ReplayFunctions.h"
#include "ReplayTestSupport.h"

namespace korvan {
namespace {

using testing::Bytes;
using RF = ReplayFunctions;

// Each call starts with an empty writer, so the returned bytes hold only what the callback wrote
// and can be compared whole against a golden array.
template <class WriteFn>
Bytes Encode(WriteFn&& write)
{
    ReplayWriter w;
    write(w);
    return w.Bytes();
}

// n units in the last place of a value of that magnitude.
float Ulps(float magnitude, int n)
{
    // The magnitude is taken first so that nextafter towards infinity steps away from zero for
    // negative input too. For 1.0 one unit is 2^-23; for values from 4096 up to 8192 it is 2^-11,
    // about 0.0005.
    const float m = std::fabs(magnitude);
    return (std::nextafter(m, INFINITY) - m) * static_cast<float>(n);
}

TEST(ReplayFunctionsTest, FixedPointGoldenAndWrap)
{
    // The stored word is the value times 32768, low byte first, and is read back as signed. For
    // 1.5 that is 49152 = 0xC000, which as a signed 16-bit number is -16384, hence -0.5. The
    // representable range is therefore [-1, 1), and NaN is written as zero.
    struct Case {
        float in;
        Bytes bytes;
        float back;
    };
    const Case cases[] = {
        {0.5f, {0x00, 0x40}, 0.5f},
        {-1.0f, {0x00, 0x80}, -1.0f},
        {1.0f, {0x00, 0x80}, -1.0f}, // 32768 keeps its low 16 bits
        {1.5f, {0x00, 0xC0}, -0.5f},
        {0.0f, {0x00, 0x00}, 0.0f},
        {NAN, {0x00, 0x00}, 0.0f},
    };
    for (const auto& c : cases) {
        Bytes b = Encode([&](ReplayWriter& w) { RF::WriteFixedPoint(c.in, w); });
        EXPECT_EQ(b, c.bytes) << c.in;
        ReplayReader r(b);
        EXPECT_EQ(RF::ReadFixedPoint(r), c.back) << c.in;
    }
}

TEST(ReplayFunctionsTest, UnsignedFixedPointGoldenAndWrap)
{
    // Here the scale is 65536 and the word is read back as unsigned, giving the range [0, 1). For
    // -0.25 the product is -16384, whose low 16 bits are 0xC000 = 49152, and 49152 / 65536 = 0.75.
    // Exactly 1.0 becomes 65536 and wraps to 0.
    struct Case {
        float in;
        Bytes bytes;
        float back;
    };
    const Case cases[] = {
        {0.25f, {0x00, 0x40}, 0.25f},
        {-0.25f, {0x00, 0xC0}, 0.75f},
        {1.0f, {0x00, 0x00}, 0.0f},
        {0.75f, {0x00, 0xC0}, 0.75f},
    };
    for (const auto& c : cases) {
        Bytes b = Encode([&](ReplayWriter& w) { RF::WriteUnsignedFixedPoint(c.in, w); });
        EXPECT_EQ(b, c.bytes) << c.in;
        ReplayReader r(b);
        EXPECT_EQ(RF::ReadUnsignedFixedPoint(r), c.back) << c.in;
    }
}

TEST(ReplayFunctionsTest, VectorForms)
{
    const glm::vec3 v(0.25f, 0.5f, -0.25f);
    Bytes plain = Encode([&](ReplayWriter& w) { RF::WriteVector3(v, w, false); });
    EXPECT_EQ(plain, (Bytes{0x00, 0x00, 0x80, 0x3E, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x80, 0xBE}));
    // The crushed form uses the unsigned fixed point, two bytes per component instead of four, so
    // the sign of z is lost and -0.25 returns as 0.75 below.
    Bytes crushed = Encode([&](ReplayWriter& w) { RF::WriteVector3(v, w, true); });
    EXPECT_EQ(crushed, (Bytes{0x00, 0x40, 0x00, 0x80, 0x00, 0xC0}));
    ReplayReader r(crushed);
    EXPECT_EQ(RF::ReadVector3(r, true), glm::vec3(0.25f, 0.5f, 0.75f));

    // Normalised: t = (0.5, 0.5, 1); the maximum is stored as 65535, a zero range as 0.
    const glm::vec3 lo(0.0f, 0.0f, 0.0f), hi(2.0f, 10.0f, 10.0f);
    // Each component is mapped to t = (v - lo) / (hi - lo) and scaled by 65536, so 0.5 is 0x8000
    // and decodes exactly. A t of 1 would need 65536, which does not fit, so it is held at 65535
    // and z comes back one step of 10 / 65536 short.
    Bytes norm = Encode([&](ReplayWriter& w) { RF::WriteVector3(glm::vec3(1, 5, 10), lo, hi, w); });
    EXPECT_EQ(norm, (Bytes{0x00, 0x80, 0x00, 0x80, 0xFF, 0xFF}));
    ReplayReader rn(norm);
    glm::vec3 back = RF::ReadVector3(rn, lo, hi);
    EXPECT_EQ(back.x, 1.0f);
    EXPECT_EQ(back.y, 5.0f);
    EXPECT_NEAR(back.z, 10.0f, 10.0f / 65536.0f);
    Bytes flat = Encode([&](ReplayWriter& w) { RF::WriteVector3(glm::vec3(3), glm::vec3(3), glm::vec3(3), w); });
    EXPECT_EQ(flat, (Bytes{0, 0, 0, 0, 0, 0}));
}

TEST(ReplayFunctionsTest, QuaternionForms)
{
    // w < 0: the compressed forms store the negated (x, y, z).
    const glm::quat q(-0.5f, 0.5f, -0.5f, 0.5f); // w, x, y, z
    // Uncompressed forms store x, y, z, w in that order, although the glm constructor takes w
    // first. Compressed forms drop w and rebuild it as the non-negative root of 1 - x² - y² - z²,
    // here sqrt(1 - 0.75) = 0.5. Negating all of q before dropping w keeps the orientation, which
    // is why the third case returns -q.
    struct Case {
        bool fixed;
        bool compress;
        Bytes bytes;
        glm::quat back;
    };
    const Case cases[] = {
        {false, false,
         {0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, 0xBF, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, 0xBF},
         q},
        {true, false, {0x00, 0x40, 0x00, 0xC0, 0x00, 0x40, 0x00, 0xC0}, q},
        {false, true, {0x00, 0x00, 0x00, 0xBF, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, 0xBF}, -q},
        // Crushed: the negative components come back wrapped into [0, 1).
        {true, true, {0x00, 0x80, 0x00, 0x80, 0x00, 0x80}, glm::quat(0.5f, 0.5f, 0.5f, 0.5f)},
    };
    for (const auto& c : cases) {
        Bytes b = Encode([&](ReplayWriter& w) { RF::WriteQuaternion(q, w, c.fixed, c.compress); });
        EXPECT_EQ(b, c.bytes) << c.fixed << c.compress;
        ReplayReader r(b);
        glm::quat back = RF::ReadQuaternion(r, c.fixed, c.compress);
        EXPECT_EQ(back, c.back) << c.fixed << c.compress;
    }

    // (0, 0, 0, -1) is the same orientation as identity.
    glm::quat flipped = RF::FixedToQuaternion(RF::QuaternionToFixed(glm::quat(-1.0f, 0.0f, 0.0f, 0.0f)));
    EXPECT_EQ(flipped, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    // Outside the unit ball w is 0 and nothing is renormalised.
    EXPECT_EQ(RF::FixedToQuaternion(glm::vec3(1.0f, 1.0f, 0.0f)), glm::quat(0.0f, 1.0f, 1.0f, 0.0f));
}

TEST(ReplayFunctionsTest, ListsGoldenAndLimits)
{
    // Each list is a 16-bit count followed by its items, with no padding between lists. Writing
    // them all into one stream also proves that each reader stops exactly where the next list
    // begins.
    Bytes b = Encode([](ReplayWriter& w) {
        RF::WriteInt16List({70000, 40000, -1}, w);
        RF::WriteUInt16List({65535, 1}, w);
        RF::WriteUInt8List({0, 255}, w);
        RF::WriteBoolList({true, false}, w);
        RF::WriteInt32List({-2}, w);
        RF::WriteFloatList({0.5f}, w);
        RF::WriteFixedPointList({0.5f}, w);
    });
    EXPECT_EQ(b, (Bytes{0x03, 0x00, 0x70, 0x11, 0x40, 0x9C, 0xFF, 0xFF, // 70000 -> 4464, 40000 -> -25536
                        0x02, 0x00, 0xFF, 0xFF, 0x01, 0x00,             //
                        0x02, 0x00, 0x00, 0xFF,                         //
                        0x02, 0x00, 0x01, 0x00,                         //
                        0x01, 0x00, 0xFE, 0xFF, 0xFF, 0xFF,             //
                        0x01, 0x00, 0x00, 0x00, 0x00, 0x3F,             //
                        0x01, 0x00, 0x00, 0x40}));
    ReplayReader r(b);
    std::vector<int> i16, u16, u8, i32;
    std::vector<bool> bools;
    std::vector<float> floats, fixed;
    RF::ReadInt16List(r, i16);
    RF::ReadUInt16List(r, u16);
    RF::ReadUInt8List(r, u8);
    RF::ReadBoolList(r, bools);
    RF::ReadInt32List(r, i32);
    RF::ReadFloatList(r, floats);
    RF::ReadFixedPointList(r, fixed);
    EXPECT_EQ(i16, (std::vector<int>{4464, -25536, -1}));
    EXPECT_EQ(u16, (std::vector<int>{65535, 1}));
    EXPECT_EQ(u8, (std::vector<int>{0, 255}));
    EXPECT_EQ(bools, (std::vector<bool>{true, false}));
    EXPECT_EQ(i32, (std::vector<int>{-2}));
    EXPECT_EQ(floats, (std::vector<float>{0.5f}));
    EXPECT_EQ(fixed, (std::vector<float>{0.5f}));
    // Zero bytes left over shows that the readers together consumed exactly what the writers
    // produced.
    EXPECT_EQ(r.Remaining(), 0u);

    ReplayWriter w;
    // The byte lists reject values outside 0 to 255, unlike the 16-bit list above, which keeps the
    // low bits of 70000.
    EXPECT_THROW(RF::WriteUInt8List({256}, w), ReplayWriter::Error);
    EXPECT_THROW(RF::WriteInt8List({-1}, w), ReplayWriter::Error);
    // More items than a 16-bit count can say would corrupt the file.
    EXPECT_THROW(RF::WriteFloatList(std::vector<float>(65536, 0.0f), w), ReplayWriter::Error);
    // 65535 is the largest count the 16-bit prefix can hold, so it must still be accepted.
    EXPECT_NO_THROW(RF::WriteFloatList(std::vector<float>(65535, 0.0f), w));

    // A count that promises more than the data holds fails before sizing anything.
    Bytes lying{0xFF, 0xFF, 0x01, 0x00};
    ReplayReader lr(lying);
    std::vector<int> out;
    EXPECT_THROW(RF::ReadInt16List(lr, out), ReplayReader::Error);
}

TEST(ReplayFunctionsTest, TimestampsGolden)
{
    // Residuals 0, -0.5, 0 against the line 1 .. 4.
    Bytes b = Encode([](ReplayWriter& w) { RF::EncodeTimestamps(w, std::vector<float>{1.0f, 2.0f, 4.0f}); });
    EXPECT_EQ(b, (Bytes{0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x40, 0x40, 0x00, 0x00, 0x00, 0x3F, //
                        0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF}));
    ReplayReader r(b);
    auto back = RF::DecodeTimestamps(r, 3);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_NEAR(back[0], 1.0f, 0.5f / 65535);
    EXPECT_EQ(back[1], 2.0f);
    EXPECT_NEAR(back[2], 4.0f, 0.5f / 65535);

    // Evenly spaced: range 0, every sample 0, decoded onto the line.
    Bytes even = Encode([](ReplayWriter& w) { RF::EncodeTimestamps(w, std::vector<float>{0.0f, 0.5f, 1.0f}); });
    EXPECT_EQ(even, (Bytes{0, 0, 0, 0, 0x00, 0x00, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    ReplayReader re(even);
    EXPECT_EQ(RF::DecodeTimestamps(re, 3), (std::vector<float>{0.0f, 0.5f, 1.0f}));

    // One value is a plain float; none cannot be written.
    Bytes one = Encode([](ReplayWriter& w) { RF::EncodeTimestamps(w, std::vector<float>{2.5f}); });
    // A lone value has no line to fit, so the three-float header and the samples are left out and
    // only four bytes are written.
    EXPECT_EQ(one, (Bytes{0x00, 0x00, 0x20, 0x40}));
    ReplayWriter w;
    EXPECT_THROW(RF::EncodeTimestamps(w, std::vector<float>{}), ReplayWriter::Error);

    // Two values decode onto their end points.
    Bytes two = Encode([](ReplayWriter& w2) { RF::EncodeFloatArray(w2, std::vector<float>{3.0f, 7.0f}); });
    ReplayReader rt(two);
    EXPECT_EQ(RF::DecodeFloatArray(rt, 2), (std::vector<float>{3.0f, 7.0f}));
}

TEST(ReplayFunctionsTest, TimestampsKeepTheirBoundOnLongJitteryRuns)
{
    // The fixed seed keeps the generator's sequence repeatable. One generator serves the three
    // start times, so each run gets different jitter.
    std::mt19937 rng(7);
    // Late start times matter because float spacing grows with magnitude: past 4096 seconds
    // neighbouring floats lie about 0.0005 apart, far coarser than near zero.
    for (float start : {0.0f, 300.0f, 4000.0f}) {
        std::vector<float> t;
        float now = start;
        for (int i = 0; i < 1800; ++i) {
            t.push_back(now);
            now += 0.1f + std::uniform_real_distribution<float>(0.0f, 0.034f)(rng);
        }
        // Frames taken directly may lie very close together.
        t[900] = t[899];
        Bytes b = Encode([&](ReplayWriter& w) { RF::EncodeTimestamps(w, t); });
        ReplayReader r(b);
        // The residual range is the third header float, at byte 8. It is read from the stream
        // itself so the tolerance matches this run, and the reader must go back to 0 before
        // decoding.
        r.Seek(8);
        const float range = r.ReadFloat();
        r.Seek(0);
        auto back = RF::DecodeTimestamps(r, static_cast<int>(t.size()));
        for (size_t i = 0; i < t.size(); ++i)
            ASSERT_NEAR(back[i], t[i], range / 65535 + Ulps(t.back(), 4)) << start << " " << i;
    }
}

TEST(ReplayFunctionsTest, PositionsAlongALineGolden)
{
    const std::vector<float> ts{0.0f, 1.0f, 2.0f};
    const std::vector<glm::vec3> ps{{0, 0, 0}, {1, 2, 0}, {2, 0, 0}};
    // Positions are coded against the line from first to last sample, placed by time. At t = 1 the
    // line is at (1, 0, 0), so the residual of (1, 2, 0) is (0, 2, 0). The times are not stored,
    // so DecodePositions must be given the same ones.
    Bytes b = Encode([&](ReplayWriter& w) { RF::EncodePositions(w, ts, ps); });
    Bytes expected(12, 0);                                        // A = p0 + lo
    testing::Put(expected, {0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0}); // B = (2, 0, 0)
    testing::Put(expected, {0, 0, 0, 0, 0, 0, 0, 0x40, 0, 0, 0, 0}); // R = (0, 2, 0)
    // Three samples of three 16-bit words each. Only the y of the middle sample is at the top of
    // its range; x and z have zero range and store 0.
    testing::Put(expected, {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(b, expected);
    ReplayReader r(b);
    auto back = RF::DecodePositions(r, ts);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0], ps[0]);
    EXPECT_NEAR(back[1].y, 2.0f, 2.0f / 65535);
    EXPECT_EQ(back[2], ps[2]);

    // A single sample: fraction 0, A = B = the sample, R = 0, decoded exactly.
    const glm::vec3 p(1.5f, -2.0f, 7.25f);
    Bytes single = Encode([&](ReplayWriter& w) { RF::EncodePositions(w, std::vector<float>{3.0f}, std::vector{p}); });
    // Three header vectors of 12 bytes, then one sample of three 16-bit words.
    EXPECT_EQ(single.size(), 36u + 6u);
    ReplayReader rs(single);
    EXPECT_EQ(RF::DecodePositions(rs, std::vector<float>{3.0f}), std::vector{p});

    ReplayWriter w;
    // Three timestamps with no positions is a length mismatch, and the encoder refuses it.
    EXPECT_THROW(RF::EncodePositions(w, ts, std::vector<glm::vec3>{}), ReplayWriter::Error);
}

TEST(ReplayFunctionsTest, BoundingBoxGolden)
{
    const std::vector<glm::vec3> vs{{1, 2, 3}, {3, 2, -1}};
    // This coding stores the box corners and then each component as its share of the box, times
    // 65535. Here lo = (1, 2, -1) and hi = (3, 2, 3), so the first vector becomes (0, 0, 65535)
    // and the second (65535, 0, 0). No count is stored; the decoder is told it.
    Bytes b = Encode([&](ReplayWriter& w) { RF::EncodeVelocities(w, vs); });
    EXPECT_EQ(b, (Bytes{0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x80, 0xBF,   // lo
                        0x00, 0x00, 0x40, 0x40, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40,   // hi
                        0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00})); // samples
    ReplayReader r(b);
    auto back = RF::DecodeVelocities(r, 2);
    EXPECT_EQ(back[0].x, 1.0f);
    EXPECT_EQ(back[0].y, 2.0f); // zero range decodes to lo
    EXPECT_NEAR(back[0].z, 3.0f, 4.0f / 65535);

    // No values: the two start vectors and nothing else.
    Bytes empty = Encode([](ReplayWriter& w) { RF::EncodeVelocities(w, std::vector<glm::vec3>{}); });
    // With nothing to fold in, lo stays at the largest float and hi at its negative, leaving an
    // inverted box of 24 bytes.
    EXPECT_EQ(empty, (Bytes{0xFF, 0xFF, 0x7F, 0x7F, 0xFF, 0xFF, 0x7F, 0x7F, 0xFF, 0xFF, 0x7F, 0x7F,
                            0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF}));
}

TEST(ReplayFunctionsTest, TracksKeepTheirStatedBounds)
{
    std::mt19937 rng(3);
    std::normal_distribution<float> step(0.0f, 0.3f);
    std::vector<float> ts;
    std::vector<glm::vec3> ps, vs;
    std::vector<glm::quat> qs;
    glm::vec3 p(0.0f);
    for (int i = 0; i < 600; ++i) {
        // The spacing is uneven on purpose but still increasing, so fractions taken from the times
        // differ from ones taken from the index.
        ts.push_back(i * 0.1f + (i % 7) * 0.003f);
        // The z component climbs by about 2 per sample to around 1200, so its last value sets the
        // scale of float rounding in the check below.
        p += glm::vec3(step(rng), step(rng), 2.0f + step(rng));
        ps.push_back(p);
        vs.push_back(glm::vec3(step(rng), step(rng), step(rng)) * 10.0f);
        qs.push_back(glm::normalize(glm::quat(step(rng), step(rng), step(rng), step(rng))));
    }

    // Line coding: each component within R / 65535 of its sample.
    Bytes lb = Encode([&](ReplayWriter& w) { RF::EncodePositions(w, ts, ps); });
    ReplayReader lr(lb);
    // The per-axis residual range is the third header vector, after two vectors of 12 bytes.
    lr.Seek(24);
    const glm::vec3 range = lr.ReadVector3();
    lr.Seek(0);
    auto back = RF::DecodePositions(lr, ts);
    for (size_t i = 0; i < ps.size(); ++i)
        for (int c = 0; c < 3; ++c)
            ASSERT_NEAR(back[i][c], ps[i][c], range[c] / 65535 + Ulps(ps.back().z, 8)) << i << " " << c;

    // Box coding: within (hi - lo) / 65535.
    Bytes vb = Encode([&](ReplayWriter& w) { RF::EncodeVelocities(w, vs); });
    ReplayReader vr(vb);
    const glm::vec3 lo = vr.ReadVector3(), hi = vr.ReadVector3();
    vr.Seek(0);
    auto vback = RF::DecodeVelocities(vr, static_cast<int>(vs.size()));
    for (size_t i = 0; i < vs.size(); ++i)
        for (int c = 0; c < 3; ++c)
            ASSERT_NEAR(vback[i][c], vs[i][c], (hi[c] - lo[c]) / 65535 + 1e-5f) << i << " " << c;

    // Rotations through both codings rebuild the same orientations.
    Bytes rb = Encode([&](ReplayWriter& w) {
        // The two overloads are written back to back. The one given times uses the line coding and
        // the other the box coding, so they must be decoded in this order and with the matching
        // arguments.
        RF::EncodeRotations(w, ts, qs);
        RF::EncodeRotations(w, qs);
    });
    ReplayReader rr(rb);
    auto byLine = RF::DecodeRotations(rr, ts);
    auto byBox = RF::DecodeRotations(rr, static_cast<int>(qs.size()));
    EXPECT_EQ(rr.Remaining(), 0u);
    for (size_t i = 0; i < qs.size(); ++i) {
        // The absolute dot product is used because q and -q are the same rotation and the stored
        // form may flip the sign. A value of 0.999 allows an error of about 5 degrees.
        ASSERT_GT(std::fabs(glm::dot(byLine[i], qs[i])), 0.999f) << i;
        ASSERT_GT(std::fabs(glm::dot(byBox[i], qs[i])), 0.999f) << i;
    }
}

TEST(ReplayFunctionsTest, RotationWithAngularVelocityGoldenAndBounds)
{
    const glm::vec3 lo(-2.0f), hi(2.0f);
    // Identity; angular velocity at its maximum, minimum and middle.
    Bytes b = Encode([&](ReplayWriter& w) {
        RF::EncodeRotAndAngVel(w, glm::quat(1, 0, 0, 0), glm::vec3(2.0f, -2.0f, 0.0f), lo, hi);
    });
    // Six 12-bit fields fill nine bytes, lowest bits first. The quaternion x, y and z are each
    // 0x800, which stands for zero. The angular velocity fields are 0xFFF for the maximum, 0x000
    // for the minimum and 0x7FF for the middle, since 0.5 * 4095 = 2047.5 loses its fraction.
    EXPECT_EQ(b, (Bytes{0x00, 0x08, 0x80, 0x00, 0xF8, 0xFF, 0x00, 0xF0, 0x7F}));
    ReplayReader r(b);
    glm::quat q;
    glm::vec3 av;
    RF::DecodeRotAndAngVel(r, q, av, lo, hi);
    EXPECT_EQ(q, glm::quat(1, 0, 0, 0));
    EXPECT_EQ(av.x, 2.0f);
    EXPECT_EQ(av.y, -2.0f);
    EXPECT_NEAR(av.z, 0.0f, 4.0f / 4095);

    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int i = 0; i < 500; ++i) {
        glm::quat in = glm::normalize(glm::quat(u(rng), u(rng), u(rng), u(rng)));
        glm::vec3 v(u(rng) * 2, u(rng) * 2, u(rng) * 2);
        Bytes e = Encode([&](ReplayWriter& w) { RF::EncodeRotAndAngVel(w, in, v, lo, hi); });
        ASSERT_EQ(e.size(), 9u);
        ReplayReader er(e);
        RF::DecodeRotAndAngVel(er, q, av, lo, hi);
        // The comparison is with the fixed form of the input, not the input itself, because its
        // sign is flipped when w is negative.
        glm::vec3 f = RF::QuaternionToFixed(in);
        for (int c = 0; c < 3; ++c) {
            // Quaternion components are allowed one step of 1 / 2047, and angular velocity one
            // step of its span of 4 over 4095.
            ASSERT_NEAR(q[c], f[c], 1.0f / 2047 + 1e-6f);
            ASSERT_NEAR(av[c], v[c], 4.0f / 4095 + 1e-6f);
        }
    }

    // An angular velocity outside the caller's bounds stays in its own field.
    Bytes out = Encode([&](ReplayWriter& w) {
        // Unclamped, x would be (10 + 2) / 4 * 4095 = 12285, which needs more than 12 bits and
        // would spill into the neighbouring field. It is held at the upper bound, so it decodes as
        // 2.
        RF::EncodeRotAndAngVel(w, glm::quat(1, 0, 0, 0), glm::vec3(10.0f, 0.0f, 0.0f), lo, hi);
    });
    ReplayReader orr(out);
    RF::DecodeRotAndAngVel(orr, q, av, lo, hi);
    EXPECT_EQ(q, glm::quat(1, 0, 0, 0));
    EXPECT_EQ(av.x, 2.0f);
}

TEST(ReplayFunctionsTest, NibbleAndBooleanArrays)
{
    Bytes nib = Encode([](ReplayWriter& w) { RF::WriteNibbleArray({1, 2, 3, 4, 5}, w); });
    // A 32-bit count comes first, then two values per byte with the earlier one in the low half.
    // The odd fifth value has a byte to itself, with the high half zero.
    EXPECT_EQ(nib, (Bytes{0x05, 0x00, 0x00, 0x00, 0x21, 0x43, 0x05}));
    ReplayReader r(nib);
    EXPECT_EQ(RF::ReadNibbleArray(r), (std::vector<int>{1, 2, 3, 4, 5}));
    ReplayReader legacy(nib);
    // The legacy reader takes only the whole pairs, so with five values the last stays 0 and its
    // byte is left unread in the stream.
    EXPECT_EQ(RF::ReadNibbleArray_legacy(legacy), (std::vector<int>{1, 2, 3, 4, 0}));
    EXPECT_EQ(legacy.Remaining(), 1u);

    Bytes two = Encode([](ReplayWriter& w) { RF::Write2Nibbles(0xA, 0x5, w); });
    EXPECT_EQ(two, (Bytes{0x5A}));

    Bytes bools = Encode([](ReplayWriter& w) {
        RF::WriteBooleanArray({true, false, true, true, false, false, false, false, true}, w);
    });
    // Bits fill each byte from the lowest up: entries 0, 2 and 3 give 1 + 4 + 8 = 0x0D, and the
    // ninth entry starts the second byte.
    EXPECT_EQ(bools, (Bytes{0x09, 0x00, 0x00, 0x00, 0x0D, 0x01}));
    ReplayReader br(bools);
    EXPECT_EQ(RF::ReadBooleanArray(br), (std::vector<bool>{true, false, true, true, false, false, false, false, true}));
    // The payload is count / 8 + 1 bytes, so a multiple of eight is followed by one extra byte: 8
    // entries take 2 bytes, not 1. Readers of later data depend on that byte being there.
    for (auto [count, bytes] : {std::pair{8, 2u}, {9, 2u}, {16, 3u}}) {
        const std::vector<bool> values(count, true);
        Bytes b = Encode([&values](ReplayWriter& w) { RF::WriteBooleanArray(values, w); });
        EXPECT_EQ(b.size(), 4 + bytes) << count;
    }

    // Counts from the data are checked before anything is sized from them.
    Bytes negative{0xFF, 0xFF, 0xFF, 0xFF};
    ReplayReader nr(negative);
    EXPECT_THROW(RF::ReadNibbleArray(nr), ReplayReader::Error);
    Bytes huge{0xFF, 0xFF, 0xFF, 0x7F, 0x00};
    ReplayReader hr(huge);
    EXPECT_THROW(RF::ReadBooleanArray(hr), ReplayReader::Error);
}

TEST(ReplayFunctionsTest, InterpolatorsClampTheirFactor)
{
    const glm::vec3 a(0.0f), b(10.0f, 0.0f, -10.0f), zero(0.0f);
    EXPECT_EQ(RF::Interpolate(a, zero, b, zero, 0.25f, 0.1f), glm::vec3(2.5f, 0.0f, -2.5f));
    // A factor of 1.7 is held at 1, so the result stops at the end point instead of running past
    // it.
    EXPECT_EQ(RF::Interpolate(a, zero, b, zero, 1.7f, 0.1f), b); // playback lagging behind
    EXPECT_EQ(RF::ParabolicInterpolate(a, zero, b, zero, -1.0f, 0.1f), a);

    const glm::quat q0(1, 0, 0, 0);
    const glm::quat q1 = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    glm::quat half = RF::Interpolate(q0, zero, q1, zero, 0.5f, 0.1f);
    EXPECT_NEAR(glm::length(half), 1.0f, 1e-6f);
    EXPECT_NEAR(glm::degrees(glm::angle(half)), 45.0f, 1e-3f);
    EXPECT_NEAR(std::fabs(glm::dot(RF::Interpolate(q0, zero, q1, zero, 2.0f, 0.1f), q1)), 1.0f, 1e-6f);
    // The same orientation with the opposite sign blends along the short arc.
    glm::quat opposite = RF::Interpolate(q0, zero, -q1, zero, 0.5f, 0.1f);
    EXPECT_NEAR(glm::degrees(glm::angle(opposite.w < 0 ? -opposite : opposite)), 45.0f, 1e-3f);
}

} // namespace
} // namespace korvan
