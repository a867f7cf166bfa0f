cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  c += max((b & d), (a | u));
  [forcecase] switch ((-v) & 7) {
  case 0: {
    { precise uint t = b; d = t; }
    [branch] if ((v ^ v) < uniforms[2].z) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    break;
  }
  case 7: {
    a = ((d + d) - uint(min(int(b), int(d))));
    [forcecase] switch ((firstbitlow(v)) & 7) {
    case 0: {
      [branch] if ((v & 3) != ((uniforms[2].z | v) & 3)) { b ^= uint(int(d) >> ((id ^ 2u) & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if (int((uniforms[3].z < v ? u : u)) >= int(uniforms[2].z)) {
        a = (~u);
        c += id;
        { uint t = d; d = c; c = t; }
      } else {
        { uint t = b; b = c; c = t; }
        { uint t = b; b = d; d = t; }
        { precise uint t = (((b * a) & 3) != ((d % (d | 2)) & 3) ? (c >= a ? id : d) : uniforms[a & 3].w); d ^= t; }
        d = ((c - id) * uint(int(id) >> (id & 31)));
      }
      break;
    }
    default:
    case 3: {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        [branch] if ((a + 2642190550u) >= uniforms[d & 3].w) { continue; }
        c += ((d % (1223785183u | 2)) - 2u);
      } }
      break;
    }
    case 2: {
      b = uint(int(uint(max(int(b), int(b)))) >> (c & 31));
      c ^= (array[c & 3] * uniforms[a & 3].w);
      break;
    }
    }
    break;
  }
  }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    array[(c & b) & 3] = ((firstbitlow(a)) % (16777215u | 2));
  } }
  { precise uint t = c; b = t; }
  a ^= (array[a & 3] * c);
  c ^= uint(max(int(c), int(65535u)));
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
