// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<uint> slots : register(u1);
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  b ^= ((d ^ c) % (932902388u | 2));
  [forcecase] switch ((uniforms[3].z ^ u) & 7) {
  case 2: {
    [forcecase] switch (uint(max(int(a), int(a))) & 7) {
    case 3: {
      [forcecase] switch ((d + 699857455u) & 7) {
      default: {
        { precise uint t = (float(int(id)) <= (abs((1e-3 * 1e30 + asfloat(c)))) ? b : 16u); d ^= t; }
        c = (min(u, id) / ((v % (4294967295u | 2)) | 1));
        break;
      }
      case 7: {
        u = uint(min(int(uniforms[0].z), int(99290926u)));
        d ^= uniforms[array[id & 3] & 3].w;
        break;
      }
      case 1: {
        b += typed[(b - u) & 63];
        d = (uint(int(b) >> (a & 31)) * 3789670062u);
        break;
      }
      case 6: {
        { uint old; InterlockedAnd(slots[id], c, old); c ^= old; }
        break;
      }
      case 4: {
        { precise uint t = ((asfloat(id) - 2.5e9) != max((asfloat(a) + 2.5e9), (-(float(c & 0xFFFF) * 0.25))) ? c : 1405898217u); a ^= t; }
        d = array[typed[id & 63] & 3];
        break;
      }
      }
      break;
    }
    case 4: {
      [branch] if (int((a / (2288283108u | 1))) >= int(uint(int(a) >> (a & 31)))) {
        { precise uint t = uint(float(id)); a += t; }
      }
      c = ((c * b) % ((~c) | 2));
      break;
    }
    case 7: {
      [branch] if ((((uniforms[1].z < u ? u : uniforms[0].z) ^ (u << (uniforms[2].z & 31))) & 1) == 0) { c ^= a; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    case 6: {
      d += ((((b ^ c) & 1) == 0 ? c : id) | array[b & 3]);
      break;
    }
    case 0: {
      b += uniforms[1].z;
      [forcecase] switch ((-d) & 7) {
      case 6: {
        b = uint(max(int(c), int((u - 2367041360u))));
        v += (-max(uniforms[1].z, uniforms[0].z));
        break;
      }
      case 5: {
        u += ((uint(abs(int(u)))) + 3492545873u);
        a = a;
        break;
      }
      case 4: {
        d ^= uint(max(int(typed[c & 63]), int(16u)));
        break;
      }
      }
      break;
    }
    }
    [forcecase] switch ((uniforms[2].z % (u | 2)) & 7) {
    case 0: {
      { precise uint t = ((id & 7) < 3 ? uint(max(int(id), int(1376289741u))) : (c << (id & 31))); b ^= t; }
      break;
    }
    case 7: {
      a ^= (int((uniforms[0].z * a)) < int(c) ? uint(min(int(v), int(id))) : v);
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        c = uint(int((firstbitlow(a))) >> (3859236270u & 31));
      } }
      break;
    }
    }
    break;
  }
  case 6:
  case 4: {
    b ^= (uniforms[u & 3].w | 4294967280u);
    break;
  }
  }
  u = max((v + uniforms[2].z), 660860637u);
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if ((a & 0u) >= (uniforms[3].z * uniforms[1].z)) { array[(((id ^ v) & 1) == 0 ? c : v) & 3] = d; continue; }
    [forcecase] switch (uint(min(int(u), int(u))) & 7) {
    case 0:
    default: {
      [forcecase] switch ((d << (c & 31)) & 7) {
      case 5: {
        d += d;
        break;
      }
      case 1: {
        { precise uint t = ((max(-0.0, float(int(b))) * float(b)) == max((float(int(c)) - float(int(c))), float(b)) ? id : 255u); b = t; }
        break;
      }
      case 3: {
        u ^= (uint(int(u) >> (3461958332u & 31)) % (i0 | 2));
        v ^= uniforms[typed[i0 & 63] & 3].w;
        break;
      }
      default: {
        [branch] if (array[uniforms[0].z & 3] < (a - 1064236096u)) { b ^= (firstbitlow((uint(abs(int(d)))))); break; }
        v ^= min((countbits(v)), v);
        break;
      }
      case 0: {
        [branch] if ((uniforms[3].z >> (1565687189u & 31)) < ((v & 3) != (i0 & 3) ? u : v)) { break; }
        break;
      }
      case 4: {
        b ^= (uint(abs(int(uint(int(i0) >> (c & 31))))));
        d ^= (id % ((reversebits(c)) | 2));
        break;
      }
      }
      break;
    }
    case 2: {
      [forcecase] switch (uniforms[i0 & 3].w & 7) {
      default:
      case 2:
      case 4: {
        array[(firstbithigh(id)) & 3] = d;
        break;
      }
      }
      break;
    }
    }
    { uint t = d; d = b; b = t; }
  } }
  [branch] if (((id ^ (u % (d | 2))) & 1) == 0) {
    { precise uint t = uint(min((max(-0.0, float(id)) + (0.5 * float(a) + -0.0)), ((trunc(0.5)) - (frac(abs(float(int(u)))))))); b = t; }
    [branch] if (((min(d, d) ^ ((a & 3) != (b & 3) ? u : c)) & 1) == 0) {
      [branch] if ((v & 3) != ((u << (v & 31)) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        [branch] if (((uint(min(int(uniforms[1].z), int(u))) ^ uniforms[u & 3].w) & 1) == 0) { a ^= id; break; }
        [branch] if (int(uint(int(uniforms[1].z) >> (c & 31))) < int(i0)) { a += ((v - 439499275u) * 64u); continue; }
        [branch] if ((u + 748550015u) < (uniforms[1].z * uniforms[2].z)) { continue; }
        a ^= max(c, (v + 2330978867u));
      } }
    } else {
      array[a & 3] = c;
    }
    [branch] if (uint(min(int(u), int(u))) < (int(v) < int(u) ? v : uniforms[3].z)) {
      a = uint(max(int((c * 4028300058u)), int(c)));
      { precise uint t = d; a += t; }
      { precise uint t = (uint(abs(int(c)))); d += t; }
    }
  } else {
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      array[(-u) & 3] = uint(min(int(source[c % 42].z), int(16u)));
      [branch] if (int(((u & 3) != (i0 & 3) ? v : i0)) >= int((-i0))) {
        [branch] if ((u << (u & 31)) < (i0 << (i0 & 31))) { a += (firstbithigh(uint(int(id) >> (3431290942u & 31)))); break; }
        a ^= uniforms[source[u % 42].y & 3].w;
      } else {
        a = source[c % 42].x;
      }
      d = ((firstbithigh(uniforms[1].z)) | (~uniforms[0].z));
    } }
    [branch] if (int(uint(min(int(a), int(16u)))) >= int((uniforms[2].z - id))) {
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        v ^= ((uniforms[2].z / (uniforms[3].z | 1)) + 1820202714u);
        c = array[a & 3];
        [branch] if (int(b) >= int(d)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } }
      v += u;
    }
    a += (uniforms[1].z >= b ? (b * a) : array[a & 3]);
  }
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
