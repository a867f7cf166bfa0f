cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (int(id) < int(array[d & 3])) {
    c ^= (uint(abs(int((uniforms[2].z >> (0u & 31))))));
  } else {
    [branch] if ((c * c) >= (a >> (2147483647u & 31))) {
      a += (c << (1602287645u & 31));
      array[uint(int(u) >> (uniforms[0].z & 31)) & 3] = ((d % (c | 2)) | 3878696259u);
    } else {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        { uint t = c; c = a; a = t; }
        b += (b & v);
        v ^= uint(min(int((int(u) < int(uniforms[2].z) ? u : u)), int(uint(int(u) >> (u & 31)))));
        [branch] if (((uint(int(u) >> (2147483647u & 31)) ^ (u + v)) & 1) == 0) { break; }
      } }
      u ^= ((v / (1145595902u | 1)) + uniforms[0].z);
      [forcecase] switch (uint(max(int(u), int(v))) & 7) {
      case 1: {
        b = ((b & 2u) + 1u);
        break;
      }
      case 6: {
        { precise uint t = (b << ((-b) & 31)); b ^= t; }
        break;
      }
      case 5: {
        d = d;
        break;
      }
      }
      b += (v & (u & 31u));
    }
    b = uint(int(((id & 7) < 6 ? c : a)) >> (65u & 31));
    a ^= ((firstbithigh(id)) < (firstbithigh(a)) ? (id << (65535u & 31)) : b);
  }
  a ^= ((a / (405780515u | 1)) << ((firstbitlow(uniforms[1].z)) & 31));
  c += (v + 3066400019u);
  b += uniforms[(id / (c | 1)) & 3].w;
  v += ((u / (1275729689u | 1)) * uniforms[3].z);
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
