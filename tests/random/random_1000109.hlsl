cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
groupshared uint exchange[42];
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { uint t = d; d = c; c = t; }
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    [forcecase] switch ((uniforms[2].z << (35771354u & 31)) & 7) {
    case 5: {
      [branch] if ((((c << (c & 31)) ^ uint(int(d) >> (2960536798u & 31))) & 1) == 0) { break; }
      [branch] if (((array[a & 3] ^ (reversebits(a))) & 1) == 0) {
        d += uniforms[array[id & 3] & 3].w;
      } else {
        [branch] if (int((u * v)) >= int((i0 ^ 3840168785u))) { break; }
      }
      break;
    }
    case 2: {
      { uint t = b; b = a; a = t; }
      [branch] if (((uint(min(int(uniforms[3].z), int(uniforms[3].z))) ^ (v >= i0 ? i0 : v)) & 1) == 0) {
        b += (countbits((d >= d ? a : a)));
        u = uniforms[0].z;
        b ^= (uint(max(int(d), int(c))) >= (d % (id | 2)) ? uint(min(int(b), int(307789706u))) : uint(min(int(i0), int(b))));
      }
      break;
    }
    case 7:
    case 6: {
      [branch] if ((id & 3) != ((d | c) & 3)) { break; }
      break;
    }
    default: {
      [branch] if ((firstbithigh(u)) < max(v, u)) { break; }
      break;
    }
    }
    b += id;
    { uint t = c; c = a; a = t; }
    [branch] if ((uniforms[3].z + c) >= ((c & 3) != (c & 3) ? d : d)) {
      [branch] if ((u - a) >= a) {
        d = c;
        c = array[i0 & 3];
        { uint t = d; d = a; a = t; }
        b = ((d | d) < uint(min(int(c), int(c))) ? (u / (b | 1)) : (i0 | d));
      }
    } else {
      c += ((firstbitlow(b)) - (-id));
      b += typed[(b >> (c & 31)) & 63];
    }
  } }
  b = uniforms[array[d & 3] & 3].w;
  a += (b >> ((id << (0u & 31)) & 31));
  [branch] if ((((v << (727225105u & 31)) ^ u) & 1) == 0) { b = typed[typed[c & 63] & 63]; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  array[((id & 7) < 3 ? b : c) & 3] = ((a >> (c & 31)) ^ uint(max(int(a), int(16777215u))));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 3) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 6) % 42];
  float positive = float(r.x & 0xFFFF) * 0.125 + 0.25, angle = float(int(r.y & 0x3FF) - 512) * 0.01;
  float power = float(int(r.z & 0xFF) - 128) * 0.0625, divisor = float(r.w & 0xFF) + 1.0;
  approximate[id] = float4(positive / divisor + sqrt(positive), rsqrt(positive) + log2(positive),
                           exp2(power), sin(angle) + cos(angle));
  result[id] = r;
}
