cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((id & 7) < 6) {
    { uint t = d; d = c; c = t; }
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      [forcecase] switch ((uniforms[2].z << (35771354u & 31)) & 7) {
      case 5: {
        [branch] if ((((c << (c & 31)) ^ uint(int(d) >> (2960536798u & 31))) & 1) == 0) { break; }
        v ^= uniforms[uint(max(int(v), int(4073273444u))) & 3].w;
        break;
      }
      case 2: {
        a += c;
        u += uint(int((~u)) >> ((u >> (3306289950u & 31)) & 31));
        break;
      }
      case 7: {
        c = ((b % (b | 2)) + d);
        break;
      }
      case 6: {
        c += ((b >> (16u & 31)) << (uint(min(int(c), int(d))) & 31));
        [branch] if (int((i0 / (32u | 1))) < int((int(i0) < int(u) ? u : i0))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      default: {
        u = ((v << (v & 31)) % (uint(max(int(uniforms[0].z), int(i0))) | 2));
        a += max((((d ^ b) & 1) == 0 ? uniforms[0].z : b), (-b));
        break;
      }
      }
      [forcecase] switch (typed[c & 63] & 7) {
      case 3: {
        u = (((uniforms[1].z & 3) != (v & 3) ? u : i0) & (uniforms[1].z | u));
        b ^= (~(uniforms[0].z & 1u));
        break;
      }
      default: {
        v += ((v / (1907792242u | 1)) | 2984333288u);
        b = ((a + 255u) - (d % (3414727382u | 2)));
        break;
      }
      case 4: {
        [branch] if (int((uniforms[1].z - 2147483648u)) >= int((uniforms[1].z ^ uniforms[3].z))) { break; }
        v += uint(min(int(source[v % 42].w), int((v < u ? i0 : i0))));
        break;
      }
      }
      array[(i0 << (3u & 31)) & 3] = (firstbitlow(b));
      [branch] if (raw.Load((v & 63) * 4) >= b) { c ^= uint(min(int((a * c)), int(c))); break; }
    } }
    u = uniforms[uniforms[u & 3].w & 3].w;
  }
  u += (uniforms[1].z >> ((uniforms[3].z / (0u | 1)) & 31));
  [branch] if ((((v << (727225105u & 31)) ^ u) & 1) == 0) { b = typed[typed[c & 63] & 63]; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  array[((id & 7) < 3 ? b : c) & 3] = ((a >> (c & 31)) ^ uint(max(int(a), int(16777215u))));
  array[id & 3] = ((uniforms[2].z ^ 1u) & (id - 641u));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 33) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 38) % 42];
  result[id] = r;
}
