cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [forcecase] switch ((firstbitlow(id)) & 7) {
  case 4: {
    c = id;
    break;
  }
  case 5: {
    [branch] if ((b - 3277538956u) >= b) {
      v += max((int(v) < int(u) ? u : u), max(v, uniforms[2].z));
    } else {
      [forcecase] switch (d & 7) {
      case 0: {
        a = (array[c & 3] / ((u >> (id & 31)) | 1));
        a = b;
        break;
      }
      case 7: {
        c = (source[d % 42].x + typed[d & 63]);
        break;
      }
      case 6: {
        d ^= (a / (id | 1));
        array[uint(min(int(id), int(uniforms[2].z))) & 3] = min(array[b & 3], (v << (65535u & 31)));
        break;
      }
      case 2: {
        c ^= a;
        break;
      }
      }
      [forcecase] switch (max(id, 7u) & 7) {
      default: {
        [branch] if (int((u ^ v)) >= int((uniforms[0].z | 31u))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 3: {
        v += (v << (14773980u & 31));
        break;
      }
      case 0: {
        array[d & 3] = (id >> (c & 31));
        break;
      }
      case 4: {
        v = min((u * 1374593109u), source[v % 42].x);
        break;
      }
      }
      array[(reversebits(c)) & 3] = (c ^ (b | b));
    }
    u = (reversebits(uniforms[0].z));
    break;
  }
  case 1:
  case 3: {
    [forcecase] switch (a & 7) {
    case 2:
    case 7: {
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        [branch] if (((u * u) & 3) != ((i0 + u) & 3)) { continue; }
        [branch] if (int((firstbithigh(b))) >= int(uniforms[3].z)) { continue; }
        u += uint(max(int(uniforms[0].z), int(2516427390u)));
      } }
      break;
    }
    case 0:
    case 3: {
      v ^= uint(int((~v)) >> (v & 31));
      array[(a << (b & 31)) & 3] = b;
      break;
    }
    }
    break;
  }
  }
  array[uint(int(c) >> (c & 31)) & 3] = (v | d);
  d = (id >> ((b - a) & 31));
  { uint t = c; c = d; d = t; }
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
