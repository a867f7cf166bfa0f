// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<uint> slots : register(u1);
groupshared uint exchange[42];
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  d += (d ^ (v * a));
  d ^= d;
  c ^= uniforms[0].z;
  [branch] if (uniforms[uniforms[0].z & 3].w < (uniforms[2].z >> (2288393082u & 31))) {
    [forcecase] switch ((d / (v | 1)) & 7) {
    case 3: {
      b ^= (typed[c & 63] & (countbits(b)));
      d = ((uint(abs(int(uniforms[2].z)))) - (d << (4028020872u & 31)));
      break;
    }
    case 0: {
      [branch] if ((id & 3) != ((b | 404599656u) & 3)) { b += uint(max(int(min(a, a)), int(2372719095u))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    case 7: {
      { precise uint t = (min((0.75 * 0.75), min(double(int(c)), -4294967296.5)) >= (min(double(float(int(c))), double(c)) - (0.75 + 0.75)) ? b : 16777215u); b ^= t; }
      c ^= source[(int(id) >= int(id) ? v : a) % 42].w;
      break;
    }
    case 4: {
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        d ^= uint(min(int(d), int(min(c, 16u))));
        a = uint(max(int(d), int(3u)));
        array[(a % (3630312544u | 2)) & 3] = ((id & 7) < 4 ? (v << (1u & 31)) : (c >> (u & 31)));
      } }
      c += ((id << (d & 31)) / ((c + a) | 1));
      break;
    }
    case 2: {
      c += b;
      a ^= raw.Load((source[b % 42].z & 63) * 4);
      break;
    }
    default: {
      [branch] if (uint(max(int(v), int(b))) >= (id >> (2147483648u & 31))) {
        d += ((uniforms[0].z | c) ^ 64u);
        b ^= (v ^ (id / (16777215u | 1)));
      } else {
        u += ((u << (v & 31)) / ((u | u) | 1));
        c = (uint(abs(int((c & a)))));
      }
      d ^= b;
      break;
    }
    }
    b ^= uniforms[1].z;
  }
  [branch] if ((id & 7) < 6) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 21) % 42];
  GroupMemoryBarrierWithGroupSync();
  { uint old; InterlockedAdd(exchange[id * 5 % 42], r.x, old); r.z ^= old; }
  GroupMemoryBarrierWithGroupSync();
  InterlockedOr(exchange[28], r.w & 0x11111111);
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 12) % 42];
  float positive = float(r.x & 0xFFFF) * 0.125 + 0.25, angle = float(int(r.y & 0x3FF) - 512) * 0.01;
  float power = float(int(r.z & 0xFF) - 128) * 0.0625, divisor = float(r.w & 0xFF) + 1.0;
  approximate[id] = float4(positive / divisor + sqrt(positive), rsqrt(positive) + log2(positive),
                           exp2(power), sin(angle) + cos(angle));
  result[id] = r;
}
