// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  u += uniforms[uniforms[0].z & 3].w;
  { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
    [branch] if (int((v << (4294967280u & 31))) >= int((u & v))) { b ^= max(uint(max(int(d), int(c))), 296933139u); continue; }
  } }
  c = uint(int((d + 2025951134u)) >> (array[u & 3] & 31));
  [branch] if (max(uniforms[1].z, u) < uint(int(image.SampleLevel(nearest, (float2(uniforms[2].z & 7, uniforms[3].z & 7) + 0.5) / 8.0, 0).x))) {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      array[uint(min(int(c), int(b))) & 3] = min((firstbithigh(c)), d);
      u = min((i0 ^ i0), (u % (v | 2)));
    } }
  }
  [branch] if (int(c) >= int((c - id))) {
    u = uniforms[(v % (v | 2)) & 3].w;
    [branch] if ((id & 7) < 4) { b ^= uint(int(uint(int(a) >> (c & 31))) >> (3048091995u & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  } else {
    { uint t = d; d = a; a = t; }
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        b = b;
        u = i0;
      } }
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        b = i1;
      } }
    } }
  }
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    [branch] if (int(uniforms[uniforms[1].z & 3].w) < int((-uniforms[0].z))) {
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        b = v;
        { uint t = c; c = a; a = t; }
        u = (raw.Load((v & 63) * 4) / (uint(min(int(v), int(v))) | 1));
      } }
      [branch] if (uint(int(a) >> (194999272u & 31)) < (id | b)) { b += (firstbithigh(max(id, 65535u))); continue; }
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        { uint t = d; d = b; b = t; }
        a = ((id / (d | 1)) * (c / (1000279575u | 1)));
        b ^= i1;
        b += (b & 2299445441u);
      } }
      array[d & 3] = typed[uint(int(i0) >> (d & 31)) & 63];
    }
    [branch] if ((id & 7) < 2) {
      [branch] if (int(array[id & 3]) >= int(c)) {
        [branch] if (int((id * b)) >= int((~b))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        u ^= (uint(max(int(u), int(uniforms[1].z))) % ((v < v ? uniforms[1].z : i0) | 2));
        v ^= u;
        [branch] if ((v & 3) != ((i0 & 3890029289u) & 3)) { break; }
      } else {
        { uint t = a; a = d; d = t; }
      }
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        { uint t = b; b = d; d = t; }
        [branch] if ((((-uniforms[1].z) ^ (i0 & u)) & 1) == 0) { d = c; break; }
        u = ((i1 ^ i1) >> ((v << (1788665365u & 31)) & 31));
      } }
    } else {
      [forcecase] switch ((uniforms[2].z ^ 2724792135u) & 7) {
      default:
      case 1: {
        u = uint(int((int(i0) >= int(u) ? i0 : i0)) >> (uint(max(int(i0), int(255u))) & 31));
        array[uniforms[b & 3].w & 3] = c;
        break;
      }
      case 0: {
        { uint t = a; a = d; d = t; }
        break;
      }
      case 2:
      case 4: {
        u = (v | i0);
        array[(b / (b | 1)) & 3] = source[(b * b) % 42].y;
        break;
      }
      case 6: {
        b += c;
        break;
      }
      }
      [branch] if (int((i0 >= v ? i0 : uniforms[3].z)) >= int(u)) {
        [branch] if ((id & 7) < 1) { continue; }
        v ^= uniforms[0].z;
      } else {
        a ^= id;
      }
      [branch] if (((v ^ (u >= v ? u : u)) & 1) == 0) { break; }
    }
    [branch] if (((u ^ c) & 1) == 0) { array[(firstbithigh(id)) & 3] = c; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [branch] if ((u / (641u | 1)) < uint(min(int(a), int(1664227469u)))) {
      [branch] if ((id & 7) < 1) { continue; }
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        a = ((a | 3466872235u) << (d & 31));
        a ^= d;
        c = id;
      } }
    } else {
      [forcecase] switch (uint(max(int(id), int(d))) & 7) {
      case 2: {
        b += (c / (65u | 1));
        break;
      }
      case 3: {
        u ^= ((v + i0) | 4087287516u);
        break;
      }
      }
    }
  } }
  v ^= (v & 2147483647u);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  float positive = float(r.x & 0xFFFF) * 0.125 + 0.25, angle = float(int(r.y & 0x3FF) - 512) * 0.01;
  float power = float(int(r.z & 0xFF) - 128) * 0.0625, divisor = float(r.w & 0xFF) + 1.0;
  approximate[id] = float4(positive / divisor + sqrt(positive), rsqrt(positive) + log2(positive),
                           exp2(power), sin(angle) + cos(angle));
  result[id] = r;
}
