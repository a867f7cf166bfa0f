cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (((uniforms[b & 3].w ^ (c / (c | 1))) & 1) == 0) {
    [branch] if ((((reversebits(u)) ^ (u / (u | 1))) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  } else {
    array[uint(max(int(b), int(c))) & 3] = uniforms[(~c) & 3].w;
  }
  c += b;
  [branch] if (((v ^ (uniforms[2].z >> (733114086u & 31))) & 1) == 0) {
    [forcecase] switch ((v << (uniforms[1].z & 31)) & 7) {
    default: {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        { uint t = a; a = b; b = t; }
      } }
      a += (uint(abs(int((int(d) >= int(id) ? u : u)))));
      break;
    }
    case 2: {
      d = (u ^ d);
      break;
    }
    case 5: {
      d = (d ^ (firstbithigh(b)));
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        d = (uint(int(c) >> (693360200u & 31)) >> ((firstbitlow(b)) & 31));
        c ^= max((b + c), (u % (641u | 2)));
      } }
      break;
    }
    case 6: {
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        [branch] if ((id & 7) < 4) { continue; }
        u ^= (firstbitlow((uniforms[3].z - 2618825575u)));
      } }
      break;
    }
    }
    b = ((id % (a | 2)) + uint(max(int(v), int(16777215u))));
    { precise uint t = v; c = t; }
    d ^= source[(firstbithigh(id)) % 42].x;
  }
  [branch] if (((u / (u | 1)) & 3) != ((u * v) & 3)) {
    d ^= max((u - 31u), 4106260178u);
    c += (b % ((a | d) | 2));
  }
  v ^= ((-v) / (uint(min(int(u), int(v))) | 1));
  a = id;
  { precise uint t = (max(uniforms[1].z, 32u) - 2u); c ^= t; }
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
